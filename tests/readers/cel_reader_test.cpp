/*
 * Builds small image files byte by byte, loads them through the palette and image readers, and
 * checks the frame, the DAC and the text printed to standard output. The fixture fills the frame
 * with a background value before each test, so the checks can tell pixels that were drawn from
 * those that had to stay. Sizes and flags are picked to reach the different ways of loading: full
 * width or narrower, opaque or transparent. The failure cases check the exact message as well as
 * the false result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/raster.h"
#include "tests/readers/test_files.h"

namespace glimbor {
namespace {

using test::captured_stdout;
using test::write_temp_file;

// Not 0, so a transparent pixel that was written instead of skipped changes the frame.
constexpr std::uint8_t kBackground = 7;

// An Animator image: magic, width, height, 26 unread header bytes, the palette, the pixels.
std::string cel_bytes(std::uint16_t width, std::uint16_t height,
                      const std::vector<std::uint8_t>& pixels, std::uint8_t magic_low = 0x19,
                      std::uint8_t magic_high = 0x91) {
  // The header takes 2 + 2 + 2 + 26 = 32 bytes and the palette 768, so the pixels start at byte
  // 800. The number of pixels is not checked against width and height, which lets a test build a
  // file that is too short.
  std::string bytes;
  bytes += static_cast<char>(magic_low);
  bytes += static_cast<char>(magic_high);
  // Low byte first: a width of 320 is stored as 0x40, 0x01.
  bytes += static_cast<char>(width & 0xFF);
  bytes += static_cast<char>(width >> 8);
  bytes += static_cast<char>(height & 0xFF);
  bytes += static_cast<char>(height >> 8);
  bytes.append(26, '\x55');
  // Components stay in 0 ... 63, the range of a 6-bit DAC, and neighbours differ by 5 modulo 64,
  // so a palette shifted by one byte would not compare equal.
  for (int i = 0; i < 768; ++i) bytes += static_cast<char>((i * 5 + 1) % 64);
  bytes.append(pixels.begin(), pixels.end());
  return bytes;
}

// Pixel values 1 ... 250 cycling, with every seventh one 0 (the transparent value).
std::vector<std::uint8_t> test_pixels(std::size_t count) {
  std::vector<std::uint8_t> pixels(count);
  for (std::size_t k = 0; k < count; ++k) {
    // k = 0 gives 1, k = 3 gives 0, k = 6 gives 7. A value can equal the background, so tests
    // compare with the expected pixel and do not just look for a change.
    pixels[k] = k % 7 == 3 ? 0 : static_cast<std::uint8_t>(1 + k % 250);
  }
  return pixels;
}

class CelReaderTest : public testing::Test {
 protected:
  // The machine has to be installed before a palette is loaded, since the palette test reads the
  // result from this machine's DAC.
  void SetUp() override {
    install_machine(&machine_);
    buf_->fill(kBackground);
  }
  pc::Machine machine_{pc::TimeKind::virtual_};
  std::unique_ptr<FrameBuffer> buf_ = std::make_unique<FrameBuffer>();
};

TEST_F(CelReaderTest, MissingFileIsReportedByBothReaders) {
  const std::string name = testing::TempDir() + "no_such_image.cel";
  // Starts true, so the false checked below must come from the reader.
  bool ok = true;
  EXPECT_EQ(captured_stdout([&] { ok = load_cel_palette(name.c_str(), 0); }),
            "Can't locate " + name);
  EXPECT_FALSE(ok);
  EXPECT_EQ(captured_stdout([&] { ok = load_cel_image(name.c_str(), 0, 0, *buf_, 0, 0); }),
            "Can't locate " + name + "\n");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(std::all_of(buf_->begin(), buf_->end(), [](auto p) { return p == kBackground; }));
}

TEST_F(CelReaderTest, BadHeadersAreRefusedWithTheMagicBytesSigned) {
  struct Case {
    const char* leaf;
    std::string bytes;
    std::uint32_t position;
    const char* printed;  // after the name
  };
  const std::string good = cel_bytes(4, 2, test_pixels(8));
  // The two bytes are printed as signed chars: 0x91 is 145, shown as 145 - 256 = -111. The file
  // cut to 4 bytes still has a correct magic and is refused all the same. The last case seeks past
  // the end of an 808-byte file, reads nothing and prints zeros.
  const Case cases[] = {
      {"magic.cel", cel_bytes(4, 2, test_pixels(8), 0x12, 0x91), 0, " (18,-111) at position 0\n"},
      {"magic_at.cel", std::string(10, 'x') + cel_bytes(4, 2, test_pixels(8), 0x19, 0x19), 10,
       " (25,25) at position 10\n"},
      // A header cut short cannot give the size.
      {"short_header.cel", good.substr(0, 4), 0, " (25,-111) at position 0\n"},
      {"past_end.cel", good, 5000, " (0,0) at position 5000\n"},
  };
  for (const Case& c : cases) {
    const std::string name = write_temp_file(c.leaf, c.bytes);
    bool ok = true;
    EXPECT_EQ(
        captured_stdout([&] { ok = load_cel_image(name.c_str(), 0, 0, *buf_, c.position, 0); }),
        "Error loading " + name + c.printed)
        << c.leaf;
    EXPECT_FALSE(ok) << c.leaf;
  }
  EXPECT_TRUE(std::all_of(buf_->begin(), buf_->end(), [](auto p) { return p == kBackground; }));
}

TEST_F(CelReaderTest, FullScreenOpaqueImageFillsTheFrameOnly) {
  const auto pixels = test_pixels(64000);
  const std::string name = write_temp_file("full.cel", cel_bytes(320, 200, pixels));
  EXPECT_EQ(captured_stdout([&] { EXPECT_TRUE(load_cel_image(name.c_str(), 0, 0, *buf_, 0, 0)); }),
            "");
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), buf_->begin()));
  // The 1536 bytes between the last frame row and the end of the segment must keep the background.
  EXPECT_TRUE(
      std::all_of(buf_->begin() + 64000, buf_->end(), [](auto p) { return p == kBackground; }));
}

TEST_F(CelReaderTest, OversizedHeaderIsReadAsFullScreenRuns) {
  // 400 x 300 is capped to 320 x 200: the first 64000 pixel bytes fill the frame as 320-wide rows.
  const auto pixels = test_pixels(400 * 300);
  const std::string name = write_temp_file("big.cel", cel_bytes(400, 300, pixels));
  EXPECT_TRUE(load_cel_image(name.c_str(), 0, 0, *buf_, 0, 0));
  // The cap changes the row length as well: frame row 1 starts with pixel byte 320, not 400, so
  // the picture is not cropped but re-wrapped.
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 64000, buf_->begin()));
  EXPECT_EQ((*buf_)[64000], kBackground);
}

TEST_F(CelReaderTest, TransparentImageKeepsTheBackgroundUnderZeroPixels) {
  const auto pixels = test_pixels(100 * 50);
  // A second image after the first one in the same file, read by its position.
  const std::string first = cel_bytes(8, 8, std::vector<std::uint8_t>(64, 99));
  const std::string name = write_temp_file("sprite.cel", first + cel_bytes(100, 50, pixels));
  EXPECT_TRUE(
      load_cel_image(name.c_str(), 10, 20, *buf_, static_cast<std::uint32_t>(first.size()), 1));
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 10 && x < 110 && y >= 20 && y < 70;
      // Outside the image the source counts as 0, so one rule covers both transparent pixels and
      // the untouched surroundings.
      const std::uint8_t src = inside ? pixels[(y - 20) * 100 + (x - 10)] : 0;
      const std::uint8_t expected = src != 0 ? src : kBackground;
      ASSERT_EQ((*buf_)[y * 320 + x], expected) << x << "," << y;
    }
  }
}

TEST_F(CelReaderTest, EmptyImageBelowFullWidthAsksForAnEmptyWorkBuffer) {
  // 100 x 0 pixels make a request of zero bytes, which the reader is expected to report in the
  // same way as a failed allocation.
  const std::string name = write_temp_file("empty.cel", cel_bytes(100, 0, {}));
  bool ok = true;
  EXPECT_EQ(captured_stdout([&] { ok = load_cel_image(name.c_str(), 0, 0, *buf_, 0, 0); }),
            "Not enought memory for loading " + name);
  EXPECT_FALSE(ok);
}

TEST_F(CelReaderTest, ShortFileDrawsOnlyWhatItDelivers) {
  // 150 of 320 x 2 (full-width paths) or of 100 x 3 (work-buffer paths) pixel bytes are present.
  struct Case {
    std::uint16_t width, height;
    std::uint8_t transparent;
  };
  for (const Case c : {Case{320, 2, 0}, Case{320, 2, 1}, Case{100, 3, 0}, Case{100, 3, 1}}) {
    buf_->fill(kBackground);
    // 42 is neither the background nor 255, so delivered, missing and untouched pixels can be told
    // apart.
    std::vector<std::uint8_t> pixels(150, 42);
    const std::string name = write_temp_file("short.cel", cel_bytes(c.width, c.height, pixels));
    // A file that ends early still counts as loaded.
    EXPECT_TRUE(load_cel_image(name.c_str(), 0, 0, *buf_, 0, c.transparent));
    const int total = c.width * c.height;
    for (int k = 0; k < total; ++k) {
      // Turns a position in the file into a frame offset: for width 100, k = 120 is row 1, column
      // 20, offset 340.
      const int offset = (k / c.width) * 320 + k % c.width;
      // Byte by byte, a missing pixel reads as 255; the one-read paths leave it alone.
      const std::uint8_t missing = c.width == 320 && c.transparent != 0 ? 255 : kBackground;
      ASSERT_EQ((*buf_)[offset], k < 150 ? 42 : missing)
          << c.width << "x" << c.height << " t" << int(c.transparent) << " k" << k;
    }
  }
}

TEST_F(CelReaderTest, ImagesOffTheFrameWrapInsideTheSegment) {
  // Full-width rows at the last frame row run past the segment's end and continue at its start;
  // a narrow image at the bottom right goes through the blit the same way.
  const auto wide = test_pixels(320 * 200);
  const std::string wide_name = write_temp_file("wrap_wide.cel", cel_bytes(320, 200, wide));
  for (const std::uint8_t transparent : {std::uint8_t{0}, std::uint8_t{1}}) {
    buf_->fill(kBackground);
    EXPECT_TRUE(load_cel_image(wide_name.c_str(), 10, 199, *buf_, 0, transparent));
    // The start is 63690, so 1846 bytes fit before the segment ends and the rest continue at
    // offset 0. The image has 64000 bytes, fewer than the segment, so it never runs over its own
    // start.
    const std::uint16_t start = 10 + 320 * 199;
    for (std::size_t k = 0; k < wide.size(); ++k) {
      const std::uint8_t expected = transparent != 0 && wide[k] == 0 ? kBackground : wide[k];
      ASSERT_EQ((*buf_)[static_cast<std::uint16_t>(start + k)], expected) << k;
    }
  }
  const auto narrow = test_pixels(100 * 50);
  const std::string narrow_name = write_temp_file("wrap_narrow.cel", cel_bytes(100, 50, narrow));
  buf_->fill(kBackground);
  EXPECT_TRUE(load_cel_image(narrow_name.c_str(), 300, 190, *buf_, 0, 0));
  EXPECT_EQ((*buf_)[300 + 320 * 190], narrow[0]);
  // The last pixel is in frame row 190 + 49 = 239, at 76480 + 300 + 99 = 76879, which wraps to
  // 11343. Columns past 319 are not clipped; they continue on the next row.
  EXPECT_EQ((*buf_)[static_cast<std::uint16_t>(300 + 320 * 239 + 99)], narrow[49 * 100 + 99]);
}

TEST_F(CelReaderTest, PaletteGoesToTheDacAndNothingMore) {
  const std::string bytes = cel_bytes(4, 2, test_pixels(8));
  // Three stray bytes come first, so the palette is found only if the position passed to the
  // reader is used.
  const std::string name = write_temp_file("palette.cel", std::string(3, 'p') + bytes);
  // The file's palette begins 1, 6, 11, so the second and third components show that the load
  // replaced this entry.
  set_dac_entry(0, 1, 1, 1);
  EXPECT_EQ(captured_stdout([&] { EXPECT_TRUE(load_cel_palette(name.c_str(), 3)); }), "");
  const auto& dac = machine_.dac();
  for (int i = 0; i < 768; ++i) {
    // 32 skips the image header; the three bytes before it are not part of this string.
    ASSERT_EQ(dac[i], static_cast<std::uint8_t>(bytes[32 + i])) << i;
  }
  // The DAC index has wrapped back to 0 after 768 components: the next write lands in entry 0.
  write_port(pc::kPortDacData, 33);
  EXPECT_EQ(machine_.dac()[0], 33);
}

}  // namespace
}  // namespace glimbor
