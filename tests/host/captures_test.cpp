// The files a headless run writes: frame pictures, hashes, WAV audio, the JSON summary.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/common/frame_rgb.h"
#include "host/common/png_writer.h"
#include "host/common/summary.h"
#include "host/headless/audio_range.h"
#include "host/headless/frame_hash.h"
#include "host/headless/wav_writer.h"
#include "tests/host/temp_files.h"

namespace glimbor::host {
namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Audio frame i of the device carries the value i on both channels; the range passes on
// exactly frames [first, end), however the chunks and the pictures' reports fall.
TEST(AudioRange, PassesExactlyTheRangeTheFramesPlaceLate) {
  struct Case {
    std::uint64_t chunk;                 // audio frames a delivery
    std::optional<std::uint64_t> first;  // told once 3000 frames have come (none: from 0)
    std::uint64_t end;                   // 0: none, the run's end flushes
  };
  for (const Case c : {Case{100, 2500, 8000}, Case{882, 1234, 8999}, Case{7, std::nullopt, 0},
                       Case{1000, 2999, 0}, Case{64, 0, 9000}}) {
    std::vector<std::int16_t> passed;
    AudioRange range(
        [&](std::span<const std::int16_t> s) { passed.insert(passed.end(), s.begin(), s.end()); });
    if (!c.first) range.begin_at(0);
    std::uint64_t delivered = 0;
    while (delivered < 12000) {
      std::vector<std::int16_t> chunk;
      for (std::uint64_t i = 0; i < c.chunk; ++i) {
        chunk.push_back(static_cast<std::int16_t>(delivered + i));
        chunk.push_back(static_cast<std::int16_t>(delivered + i));
      }
      range.add(chunk);
      delivered += c.chunk;
      if (c.first && delivered >= 3000) range.begin_at(*c.first);
      // A picture is told a while after its audio: the audio up to 600 frames ago is placed,
      // and the end is told when the pictures reach it.
      const std::uint64_t seen = delivered >= 600 ? delivered - 600 : 0;
      if (c.end > 0 && seen >= c.end) {
        range.end_at(c.end);
      } else {
        range.seen_until(seen);
      }
    }
    range.flush();
    const std::uint64_t first = c.first.value_or(0);
    const std::uint64_t end = c.end > 0 ? c.end : delivered;
    ASSERT_EQ(passed.size(), 2 * (end - first)) << c.chunk;
    for (std::uint64_t i = 0; i < end - first; ++i) {
      ASSERT_EQ(passed[2 * i], static_cast<std::int16_t>(first + i)) << c.chunk << " " << i;
    }
  }
}

TEST(FramePicture, WidensSixBitComponents) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0},    {1, 4},    {15, 60}, {16, 65},
                                                         {32, 130}, {62, 251}, {63, 255}};
  for (const auto& [c, wide] : cases) EXPECT_EQ(widen_component(c), wide) << int{c};
}

TEST(FramePicture, GraphicsFramesGoThroughThePaletteAndTextFramesAreBlack) {
  std::vector<std::uint8_t> pixels(kFramePixels, 0);
  pixels[1] = 7;
  pixels[kFramePixels - 1] = 255;
  std::array<std::uint8_t, 768> palette{};
  palette[7 * 3 + 0] = 63;
  palette[7 * 3 + 1] = 32;
  palette[7 * 3 + 2] = 1;
  palette[255 * 3 + 2] = 63;
  pc::Frame frame;
  frame.pixels = pixels.data();
  frame.palette = palette.data();
  frame.video_mode = pc::kModeGraphics320x200;
  FrameRgb rgb;
  frame_to_rgb(frame, rgb);
  EXPECT_EQ(rgb[0], 0);
  EXPECT_EQ(rgb[3], 255);
  EXPECT_EQ(rgb[4], 130);
  EXPECT_EQ(rgb[5], 4);
  EXPECT_EQ(rgb[kFrameRgbBytes - 3], 0);
  EXPECT_EQ(rgb[kFrameRgbBytes - 1], 255);

  frame.video_mode = pc::kModeText80x25;  // no text memory given: black
  frame_to_rgb(frame, rgb);
  for (const std::uint8_t b : rgb) ASSERT_EQ(b, 0);
}

TEST(FramePicture, TextFramesShowTheCellsInTheirColours) {
  std::array<std::uint8_t, 4000> text{};
  text[0] = 'A';
  text[1] = 0x1F;  // white on blue
  text[2] = 'a';   // shown as A, light grey on black
  text[3] = 0x07;
  text[(80 + 1) * 2] = 0xDB;      // a character the font lacks: not blank
  text[(80 + 1) * 2 + 1] = 0xC4;  // blink bit set: red on red, blink not shown
  text[3999] = 0x07;
  pc::Frame frame;
  frame.text = text.data();
  frame.video_mode = pc::kModeText80x25;
  frame.cursor_row = 24;
  frame.cursor_column = 79;
  FrameRgb rgb;
  frame_to_rgb(frame, rgb);
  const auto at = [&](int x, int y) {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kFrameWidth + x) * 3];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const std::array<int, 3> blue{0, 0, 170}, white{255, 255, 255}, grey{170, 170, 170},
      black{0, 0, 0}, red{170, 0, 0};
  // A's top row is .#. one pixel below the top of its 4 x 8 cell.
  EXPECT_EQ(at(0, 0), blue);
  EXPECT_EQ(at(0, 1), blue);
  EXPECT_EQ(at(1, 1), white);
  EXPECT_EQ(at(2, 1), blue);
  EXPECT_EQ(at(3, 3), blue);  // the gap between cells
  EXPECT_EQ(at(4 + 1, 1), grey);
  EXPECT_EQ(at(4 + 0, 1), black);
  EXPECT_EQ(at(4, 8), red);  // background row of the cell
  // The cursor: the bottom line of the last cell, lit on the first 16 refreshes of each 32.
  EXPECT_EQ(at(319, 199), grey);
  EXPECT_EQ(at(319, 198), black);
  frame.number = 16;
  frame_to_rgb(frame, rgb);
  EXPECT_EQ(at(319, 199), black);
}

// The machine hands over the same pixel and palette memory every frame: the hasher must see
// each change of its content, after frames that repeat the one before as well.
TEST(FrameHash, CoversPixelsAndPaletteAndFollowsEveryChange) {
  std::vector<std::uint8_t> pixels(kFramePixels, 0);
  std::array<std::uint8_t, 768> palette{};
  pc::Frame frame;
  frame.pixels = pixels.data();
  frame.palette = palette.data();
  FrameHasher hash;
  // XXH3-64 of 64768 zero bytes: fixed so that hash files stay comparable across versions.
  const std::uint64_t zero = hash(frame);
  EXPECT_EQ(zero, 0xbd33fee1137e7855ull);
  EXPECT_EQ(hash(frame), zero);
  pixels[63999] = 1;
  const std::uint64_t last_pixel = hash(frame);
  EXPECT_EQ(hash(frame), last_pixel);
  pixels[63999] = 0;
  palette[767] = 1;
  const std::uint64_t last_colour = hash(frame);
  EXPECT_NE(last_pixel, zero);
  EXPECT_NE(last_colour, zero);
  EXPECT_NE(last_colour, last_pixel);
  palette[767] = 0;
  EXPECT_EQ(hash(frame), zero);
  EXPECT_EQ(FrameHasher{}(frame), zero);

  EXPECT_EQ(hash_line(0, 0x1f), "0 000000000000001f\n");
  EXPECT_EQ(hash_line(12345, 0xfedcba9876543210ull), "12345 fedcba9876543210\n");
}

TEST(Png, WritesRgbThatLibpngReadsBack) {
  const int width = 3;
  const int height = 2;
  const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0,   0,   255,
                                         1,   2, 3, 4, 5,   6, 250, 251, 252};
  const auto path = temp_path("rgb.png");
  std::string error;
  ASSERT_TRUE(write_png(path.string(), rgb, width, height, error)) << error;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr), 0) << image.message;
  EXPECT_EQ(back, rgb);
  std::filesystem::remove(path);
}

// --frames writes palette PNGs: read back as RGB they are the frame's picture, in both modes.
TEST(Png, IndexedFramesReadBackAsTheirRgbPictures) {
  std::vector<std::uint8_t> pixels(kFramePixels);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  std::array<std::uint8_t, 768> dac{};
  for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<std::uint8_t>(i % 64);
  std::array<std::uint8_t, 4000> text{};
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>(i * 13);
  pc::Frame graphics;
  graphics.pixels = pixels.data();
  graphics.palette = dac.data();
  graphics.video_mode = pc::kModeGraphics320x200;
  pc::Frame text_screen;
  text_screen.text = text.data();
  text_screen.video_mode = pc::kModeText80x25;
  for (const pc::Frame* frame : {&graphics, &text_screen}) {
    FrameIndexed indexed;
    frame_to_indexed(*frame, indexed);
    const auto path = temp_path("indexed.png");
    std::string error;
    ASSERT_TRUE(write_png_indexed(path.string(), indexed.pixels, indexed.palette, kFrameWidth,
                                  kFrameHeight, error))
        << error;
    const std::vector<std::uint8_t> file = read_file(path);
    ASSERT_GT(file.size(), 26u);
    EXPECT_EQ(file[25], PNG_COLOR_TYPE_PALETTE);  // the header chunk's colour type

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr), 0) << image.message;
    FrameRgb rgb;
    frame_to_rgb(*frame, rgb);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), rgb.begin(), rgb.end()));
    std::filesystem::remove(path);
  }
}

TEST(Png, ReportsFailures) {
  const std::vector<std::uint8_t> rgb(12, 0);
  std::string error;
  EXPECT_FALSE(write_png("/nonexistent-dir/x.png", rgb, 2, 2, error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
  error.clear();
  const auto path = temp_path("short.png");
  EXPECT_FALSE(write_png(path.string(), rgb, 3, 2, error));  // 12 bytes are not 3 x 2 pixels
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Wav, HeaderDescribesSixteenBitStereo) {
  const auto h = wav_header(4000, 44100);
  const std::vector<std::uint8_t> b(h.begin(), h.end());
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(le32(b, 4), 4036u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(b[20] | b[21] << 8, 1);  // PCM
  EXPECT_EQ(b[22] | b[23] << 8, 2);  // channels
  EXPECT_EQ(le32(b, 24), 44100u);
  EXPECT_EQ(le32(b, 28), 44100u * 4);  // bytes per second
  EXPECT_EQ(b[32] | b[33] << 8, 4);    // block align
  EXPECT_EQ(b[34] | b[35] << 8, 16);   // bits
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(le32(b, 40), 4000u);
}

TEST(Wav, WriterFillsInTheSizesAtClose) {
  const auto path = temp_path("capture.wav");
  WavWriter wav;
  std::string error;
  ASSERT_TRUE(wav.open(path.string(), 44100, error)) << error;
  const std::vector<std::int16_t> first = {1, -1, 32767, -32768};
  const std::vector<std::int16_t> second = {0x1234, -2};
  wav.write(first);
  wav.write(second);
  ASSERT_TRUE(wav.close(error)) << error;

  const auto b = read_file(path);
  ASSERT_EQ(b.size(), kWavHeaderBytes + 12);
  EXPECT_EQ(le32(b, 4), 36u + 12);
  EXPECT_EQ(le32(b, 40), 12u);
  const std::vector<std::uint8_t> samples(b.begin() + kWavHeaderBytes, b.end());
  const std::vector<std::uint8_t> expected = {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F,
                                              0x00, 0x80, 0x34, 0x12, 0xFE, 0xFF};
  EXPECT_EQ(samples, expected);
  std::filesystem::remove(path);

  EXPECT_FALSE(wav.open("/nonexistent-dir/a.wav", 44100, error));
  EXPECT_FALSE(error.empty());
}

// Samples are gathered into blocks: pieces of any size, across block boundaries, come out in
// order after the header.
TEST(Wav, BlocksKeepEverySampleInOrder) {
  const auto path = temp_path("blocks.wav");
  WavWriter wav;
  std::string error;
  ASSERT_TRUE(wav.open(path.string(), 44100, error)) << error;
  std::vector<std::int16_t> all(100'003);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int16_t>(i * 7919);
  for (std::size_t at = 0, piece = 1; at < all.size(); at += piece, piece = piece * 3 % 40'000) {
    const std::size_t n = std::min(piece, all.size() - at);
    wav.write(std::span<const std::int16_t>(all.data() + at, n));
  }
  ASSERT_TRUE(wav.close(error)) << error;
  const auto b = read_file(path);
  ASSERT_EQ(b.size(), kWavHeaderBytes + 2 * all.size());
  EXPECT_EQ(le32(b, 40), 2 * all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(
        static_cast<std::int16_t>(b[kWavHeaderBytes + 2 * i] | b[kWavHeaderBytes + 2 * i + 1] << 8),
        all[i])
        << i;
  }
  std::filesystem::remove(path);
}

TEST(Summary, JsonHasTheAgreedShape) {
  Summary s;
  s.scenes.push_back({"opening", 1, 2040, {0, 0}, {2, 0}, 29.1});
  s.scenes.push_back({"circle_transition", 2041, 2100, {2, 0}, {2, 9}, 0.8561});
  s.frames = 2102;
  s.show_seconds = 30.0;
  s.wall_seconds = 0.25;
  s.speed = 120;
  EXPECT_EQ(summary_json(s),
            "{\"scenes\": [{\"name\": \"opening\", \"first_frame\": 1, \"last_frame\": 2040, "
            "\"start\": {\"position\": 0, \"row\": 0}, \"end\": {\"position\": 2, \"row\": 0}, "
            "\"seconds\": 29.100}, {\"name\": \"circle_transition\", \"first_frame\": 2041, "
            "\"last_frame\": 2100, \"start\": {\"position\": 2, \"row\": 0}, \"end\": "
            "{\"position\": 2, \"row\": 9}, \"seconds\": 0.856}], \"frames\": 2102, "
            "\"show_seconds\": 30.000, \"wall_seconds\": 0.250, \"speed\": 120.00}\n");

  const Summary empty;
  EXPECT_EQ(summary_json(empty),
            "{\"scenes\": [], \"frames\": 0, \"show_seconds\": 0.000, \"wall_seconds\": 0.000, "
            "\"speed\": 0.00}\n");
}

TEST(Summary, TableHasOneRowPerScene) {
  Summary s;
  s.scenes.push_back({"cube", 10, 20, {1, 2}, {3, 4}, 0.5});
  s.frames = 21;
  const std::string table = summary_table(s);
  EXPECT_NE(table.find("cube"), std::string::npos);
  EXPECT_NE(table.find("1:2"), std::string::npos);
  EXPECT_NE(table.find("3:4"), std::string::npos);
  EXPECT_NE(table.find("frames 21"), std::string::npos);
}

}  // namespace
}  // namespace glimbor::host
