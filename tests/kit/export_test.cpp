// The standard module file made from a stored image: its layout, its cells and samples, and
// what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/kit/fixtures.h"

namespace glimbor::testing {
namespace {

// Passes stored module images to kit::export_module_file and reads the returned bytes back at
// fixed offsets. The 31 sample headers of 30 bytes start at 20 and so end at 950, where the song
// length byte sits; the patterns follow the four-byte tag. One test exports the show's own image,
// the others small FixtureModule images. A refusal is an empty result plus a message in error, so
// the tests that expect a file assert it is non-empty before indexing into it.
constexpr std::size_t kSampleHeaders = 20;
constexpr std::size_t kSongLengthByte = 950;
constexpr std::size_t kOrderBytes = 952;
constexpr std::size_t kTag = 1080;
constexpr std::size_t kPatterns = 1084;

std::uint16_t be16(const std::vector<std::uint8_t>& f, std::size_t at) {
  return static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]);
}

TEST(Export, TheShowsModuleBecomesAFourChannelModuleWith31Samples) {
  const auto stored = stored_show_module();
  std::string error;
  const auto f = kit::export_module_file(stored, &error);
  ASSERT_FALSE(f.empty()) << error;
  EXPECT_EQ(std::string(f.begin(), f.begin() + 5), "Intro");
  EXPECT_EQ(std::string(f.begin() + kTag, f.begin() + kTag + 4), "M.K.");
  EXPECT_EQ(f[kSongLengthByte], 18);
  EXPECT_EQ(f[kSongLengthByte + 1], 0);  // loops to order 0
  const std::vector<std::uint8_t> orders(f.begin() + kOrderBytes, f.begin() + kOrderBytes + 18);
  EXPECT_EQ(orders,
            (std::vector<std::uint8_t>{4, 4, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 3, 3, 3, 3}));
  struct Expected {
    std::size_t instrument;
    std::uint16_t length, volume, loop_start, loop_length;
  };
  // Lengths here are in bytes, while the loop columns are in 16-bit words, as in the file.
  // Instrument 7 loops from word 20 for 1994 words, and (20 + 1994) * 2 = 4028, its full length. A
  // loop length of 1 means no loop.
  const Expected samples[] = {{2, 3734, 44, 0, 1},
                              {3, 1782, 64, 0, 1},
                              {4, 3400, 51, 0, 1},
                              {6, 2840, 64, 0, 1},
                              {7, 4028, 59, 20, 1994}};
  std::size_t total = 0;
  for (const Expected& e : samples) {
    // The 22-byte name is skipped: for instrument 2 this gives 20 + 30 + 22 = 72.
    const std::size_t h = kSampleHeaders + (e.instrument - 1) * 30 + 22;
    EXPECT_EQ(be16(f, h), e.length / 2) << e.instrument;
    EXPECT_EQ(f[h + 3], e.volume) << e.instrument;
    EXPECT_EQ(be16(f, h + 4), e.loop_start) << e.instrument;
    EXPECT_EQ(be16(f, h + 6), e.loop_length) << e.instrument;
    total += e.length;
  }
  EXPECT_EQ(total, 15784u);
  // Sample names: the records' text, cut to the 22 bytes of a name.
  auto sample_name = [&f](std::size_t instrument) {
    const auto at = f.begin() + static_cast<std::ptrdiff_t>(kSampleHeaders + (instrument - 1) * 30);
    // A name that fills its field has no terminator; find then returns at + 22, as for instrument
    // 5 below.
    return std::string(at, std::find(at, at + 22, '\0'));
  };
  EXPECT_EQ(sample_name(1), "glimbor intro");
  EXPECT_EQ(sample_name(2), "snare");
  EXPECT_EQ(sample_name(5), "written in a text edit");
  EXPECT_EQ(sample_name(7), "supersaw lead");
  EXPECT_EQ(sample_name(10), "");
  EXPECT_EQ(f.size(), kPatterns + 5 * 1024 + total);
  // The sample data is the decoded samples made signed: every sample starts at 128, i.e. 0.
  EXPECT_EQ(f[kPatterns + 5 * 1024], 0);
  EXPECT_EQ(f.back(), 0);
  // The stored image is left as it was.
  EXPECT_EQ(stored, stored_show_module());
}

// A row byte's high nibble plus one is the number of rows it covers, and its low nibble is the
// channel mask of the first of them. So 0x19 is row 0 with events on channels 0 and 3, then an
// empty row, and the rows total 2 + 1 + 3 * 16 + 13 = 64. In an event byte 0x80 announces an
// effect, 0x40 an instrument, and the low six bits hold the note.
TEST(Export, PackedRowsBecomeCells) {
  FixtureModule m;
  m.instruments = {square_instrument(8), square_instrument(8)};
  // Row 0: channel 0 C-1 with instrument 2 and effect C20; channel 3 B-3 alone.
  // Row 1 empty, row 2: channel 1 effect F7D only; rows 3-63 empty.
  m.patterns = {{0x19, 0xC1, 2, 0x0C, 0x20, 36, 0x02, 0x80, 0x0F, 0x7D, 0xF0, 0xF0, 0xF0, 0xC0}};
  std::string error;
  const auto f = kit::export_module_file(m.build(), &error);
  ASSERT_FALSE(f.empty()) << error;
  // Cells lie row by row, so cell(2, 1) starts 36 bytes into the pattern. The period's low byte is
  // byte 1 and its top bits are in byte 0; byte 2 holds the instrument's low nibble, then the
  // effect.
  auto cell = [&](int row, int channel) {
    const std::size_t at = kPatterns + (row * 4 + channel) * 4;
    return std::vector<std::uint8_t>(f.begin() + at, f.begin() + at + 4);
  };
  EXPECT_EQ(cell(0, 0), (std::vector<std::uint8_t>{0x03, 0x58, 0x2C, 0x20}));  // 856, 2, C20
  EXPECT_EQ(cell(0, 3), (std::vector<std::uint8_t>{0x00, 113, 0x00, 0x00}));
  EXPECT_EQ(cell(1, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(cell(2, 1), (std::vector<std::uint8_t>{0, 0, 0x0F, 0x7D}));
  EXPECT_EQ(cell(63, 3), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

struct Refusal {
  const char* name;
  std::vector<std::uint8_t> pattern;
  const char* why;
};

class ExportRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ExportRefuses, PatternsThatDoNotDecodeToExactly64Rows) {
  FixtureModule m;
  m.instruments = {square_instrument(8)};
  m.patterns = {GetParam().pattern};
  std::string error;
  EXPECT_TRUE(kit::export_module_file(m.build(), &error).empty());
  EXPECT_EQ(error, std::string("invalid module: pattern 0: ") + GetParam().why);
}

// The cases that start with 0x01 also total 65 rows, yet the fault in row 0 is the one reported.
// TooManyRows counts 3 * 16 + 15 + 2 = 65. In EndsInsideRow the mask 3 promises two events and one
// follows. MissingInstrument names instrument 2 where the module has one.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ExportRefuses,
    ::testing::Values(
        Refusal{"ZeroEvent", {0x01, 0x00, 0xF0, 0xF0, 0xF0, 0xF0}, "row 0 has an invalid event"},
        Refusal{"NoteAbove36", {0x01, 37, 0xF0, 0xF0, 0xF0, 0xF0}, "row 0 has an invalid event"},
        Refusal{"Instrument0",
                {0x01, 0x41, 0, 0xF0, 0xF0, 0xF0, 0xF0},
                "row 0 names an invalid instrument"},
        Refusal{"MissingInstrument",
                {0x01, 0x41, 2, 0xF0, 0xF0, 0xF0, 0xF0},
                "row 0 names an invalid instrument"},
        Refusal{"EffectAboveF",
                {0x01, 0x80, 0x10, 0, 0xF0, 0xF0, 0xF0, 0xF0},
                "row 0 has an invalid effect"},
        Refusal{"TooFewRows", {0xF0, 0xF0, 0xF0}, "its data ends after 48 rows"},
        Refusal{"TooManyRows", {0xF0, 0xF0, 0xF0, 0xE0, 0x10}, "its rows total 65, not 64"},
        Refusal{"EndsInsideRow", {0xF0, 0xF0, 0xF0, 0xF3, 0x01}, "its data ends inside row 48"},
        Refusal{"BytesAfter64Rows",
                {0xF0, 0xF0, 0xF0, 0xF0, 0x01},
                "bytes left over after its 64 rows: 1"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Export, RefusesImagesThatAreNotFourChannelModules) {
  FixtureModule m;
  m.channels = 8;
  std::string error;
  EXPECT_TRUE(kit::export_module_file(m.build(), &error).empty());
  EXPECT_EQ(error, "invalid module: it has 8 channels, not 4");
  m.channels = 4;
  m.orders = {0, 1};
  EXPECT_TRUE(kit::export_module_file(m.build(), &error).empty());
  EXPECT_EQ(error, "invalid module: the order list names pattern 1, which does not exist");
  auto bytes = m.build();
  bytes.resize(200);
  EXPECT_TRUE(kit::export_module_file(bytes, &error).empty());
  // rfind from position 0 can match only at the front, so this checks the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(error.rfind("invalid module: ", 0), 0u);
}

}  // namespace
}  // namespace glimbor::testing
