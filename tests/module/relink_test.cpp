// relink_module and unlink_module: the cursor walk, the decoded and registered samples, the
// header's pointers, what unlink releases, and the error exits.
#include <gtest/gtest.h>

#include "tests/kit/fixtures.h"

namespace glimbor::testing {
namespace {

namespace im = kit::image;

constexpr std::uint32_t kUntouched = 0x12345678;

// The order list, one byte per order, lies between the header and the records, so the address
// depends on the song length stored in the image. With 18 orders, record 0 starts at 0x69 + 18 =
// 0x7B and record 1 follows 64 bytes later. The index counts from 0, so instrument n is record n -
// 1.
std::uint8_t* record(std::uint8_t* image, std::size_t j) {
  const std::size_t orders = kit::load16(image + im::kSongLength);
  return image + im::kHeaderBytes + orders + im::kInstrumentBytes * j;
}

// Every record's sample pointer and handle filled with marks that relink must keep or replace.
std::vector<std::uint8_t> marked(std::vector<std::uint8_t> image) {
  const std::uint16_t count = kit::load16(image.data() + im::kInstrumentCount);
  for (std::size_t j = 0; j < count; ++j) {
    // The two marks work in opposite ways. For a record without sample bytes the pointer mark has
    // to survive, while the handle mark has to give way to 0, which proves that relink writes that
    // 0 itself.
    kit::store32(record(image.data(), j) + im::kSample, kUntouched);
    kit::store16(record(image.data(), j) + im::kHandle, 0xFFFF);
  }
  return image;
}

class Relink : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so each gets its own session. The
  // expected handles count on this, since they start from 1 in test after test.
  KitSession kit{kit::DeviceKind::silent};
};

TEST_F(Relink, DecodesTheSamplesInPlaceAndRegistersThem) {
  FixtureModule m;
  FixtureInstrument ins;
  // Each stored byte is added to a running sum modulo 256: 0x80 gives 128, 0x00 keeps 128, 0x02
  // gives 130, and 0xFE (254) wraps 384 round to 128.
  ins.stored = {0x80, 0x00, 0x02, 0xFE};
  ins.length = 4;
  m.instruments = {ins};
  MappedImage image(marked(m.build()));
  relink_module(image.data(), music_four_channel_player());
  std::uint8_t* r = record(image.data(), 0);
  const std::uint8_t* sample = kit::resolve_far_pointer(kit::load32(r + im::kSample), 4);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(sample, sample + 4),
            (std::vector<std::uint8_t>{128, 128, 130, 128}));
  // The only sample is the last part of the image, so its four bytes must end exactly where the
  // image does. A pointer to a decoded copy elsewhere would fail here.
  EXPECT_EQ(sample, image.data() + image.bytes.size() - 4);
  EXPECT_EQ(kit::load16(r + im::kHandle), 1);
  EXPECT_EQ(music_remove_instrument(1), 0);  // it was registered under that handle
}

TEST_F(Relink, InstrumentsWithoutSampleBytesGetNoHandleAndConsumeNothing) {
  FixtureModule m;
  FixtureInstrument empty;  // flag 1, length 0
  // Clearing the stored bytes leaves the record's length as it was. A relink that went by the
  // length and ignored the flag would move its cursor over bytes that are not there, and the later
  // samples would get wrong addresses.
  FixtureInstrument flag2 = square_instrument(10);
  flag2.flag = 2;
  flag2.stored.clear();
  FixtureInstrument flag0 = square_instrument(7);
  flag0.flag = 0;
  flag0.stored.clear();
  m.instruments = {empty, flag2, square_instrument(32), flag0, square_instrument(16)};
  MappedImage image(marked(m.build()));
  relink_module(image.data(), music_four_channel_player());
  // The two samples that count, 32 and 16 bytes long, fill the last 48 bytes of the image, so this
  // offset is both the end of the flags and the start of the first sample.
  const std::size_t flags_end = image.bytes.size() - 48;
  const std::array<std::uint16_t, 5> handles = {0, 0, 1, 0, 2};
  // A 0 here is not an expected pointer. It marks the records that do have a sample, whose offsets
  // are checked after the loop.
  const std::array<std::uint32_t, 5> samples = {kUntouched, kUntouched, 0, kUntouched, 0};
  for (std::size_t j = 0; j < 5; ++j) {
    std::uint8_t* r = record(image.data(), j);
    EXPECT_EQ(kit::load16(r + im::kHandle), handles[j]) << j;
    if (samples[j] == kUntouched) {
      EXPECT_EQ(kit::load32(r + im::kSample), kUntouched) << j;
    }
  }
  EXPECT_EQ(image.offset_of(kit::load32(record(image.data(), 2) + im::kSample)), flags_end);
  EXPECT_EQ(image.offset_of(kit::load32(record(image.data(), 4) + im::kSample)), flags_end + 32);
  // Handle 3 being unknown shows that exactly two instruments were registered; the three without
  // sample bytes used up no number.
  EXPECT_EQ(music_remove_instrument(3), static_cast<int>(KitError::invalid_handle));
}

TEST_F(Relink, PointsTheHeaderAtTheImagesOwnParts) {
  FixtureModule m;
  m.orders = {1, 0, 1};
  m.patterns = {pattern_with(0, {}), pattern_with(0x3, {0x0D, 0x0E})};
  m.instruments = {square_instrument(8), square_instrument(8)};
  MappedImage image(m.build());
  std::uint8_t* b = image.data();
  EXPECT_EQ(relink_module(b, music_four_channel_player()), b);
  EXPECT_EQ(kit::load32(b + im::kPlayer), kit::module_player_address(music_four_channel_player()));
  EXPECT_EQ(image.offset_of(kit::load32(b + im::kOrders)), 0x69u);
  EXPECT_EQ(image.offset_of(kit::load32(b + im::kInstruments)), 0x69u + 3);
  // The header's 0x69 bytes, 3 orders and 2 records of 64 bytes put the first pattern at 236.
  // Pattern 0 takes a 2-byte length word and 4 data bytes, so pattern 1 starts at 242; with its 2
  // + 6 bytes the flags start at 250.
  const std::size_t first_pattern = 0x69 + 3 + 2 * 64;
  const kit::FarPointer table = kit::load32(b + im::kPatternTable);
  // The table of pattern addresses is the one part that lies outside the image. It comes from the
  // kit's memory pool, which is why a relinked module has to be unlinked to give memory back.
  EXPECT_EQ(table >> 16, kit::kPoolSegment);
  const std::uint8_t* entries = kit::resolve_far_pointer(table, 8);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(image.offset_of(kit::load32(entries)), first_pattern);
  EXPECT_EQ(image.offset_of(kit::load32(entries + 4)), first_pattern + 2 + 4);
  EXPECT_EQ(image.offset_of(kit::load32(b + im::kUsedFlags)), first_pattern + 6 + 2 + 6);
}

// The show's module: where its samples and pattern blocks lie once relinked.
TEST_F(Relink, TheShowsModuleLandsAtItsKnownOffsets) {
  MappedImage image(stored_show_module());
  std::uint8_t* b = image.data();
  relink_module(b, music_four_channel_player());
  // Pairs of instrument number, counted from 1, and sample offset. The samples lie back to back in
  // instrument order: 0xDCE plus instrument 2's 3734 bytes gives 0x1C64, where instrument 3
  // begins.
  const std::array<std::pair<std::size_t, std::size_t>, 5> samples = {
      {{2, 0xDCE}, {3, 0x1C64}, {4, 0x235A}, {6, 0x30A2}, {7, 0x3BBA}}};
  std::uint16_t next_handle = 1;
  for (std::size_t n = 1; n <= 31; ++n) {
    std::uint8_t* r = record(b, n - 1);
    const auto it =
        std::find_if(samples.begin(), samples.end(), [&](const auto& s) { return s.first == n; });
    if (it == samples.end()) {
      EXPECT_EQ(kit::load16(r + im::kHandle), 0) << n;
      continue;
    }
    EXPECT_EQ(image.offset_of(kit::load32(r + im::kSample)), it->second) << n;
    EXPECT_EQ(kit::load16(r + im::kHandle), next_handle++) << n;
    // The sample is reached through the expected offset and not through the pointer just checked,
    // so a wrong pointer fails its own check without sending these reads astray.
    const std::uint8_t* s = b + it->second;
    const std::uint16_t length = kit::load16(r + im::kSampleLength);
    EXPECT_EQ(s[0], 128) << n;
    EXPECT_EQ(s[length - 1], 128) << n;
  }
  kit::ModuleLayout layout;
  ASSERT_TRUE(kit::walk_module_image(image.bytes, layout, nullptr));
  EXPECT_EQ(layout.end, 0x4B76u);
  EXPECT_EQ(layout.end, image.bytes.size());
  const std::uint8_t* entries = kit::resolve_far_pointer(kit::load32(b + im::kPatternTable), 20);
  ASSERT_NE(entries, nullptr);
  // Neighbouring offsets differ by a block's length word and data: 0x976 - 0x83B is 315, which is
  // 2 + 313.
  const std::array<std::size_t, 5> blocks = {0x83B, 0x976, 0xABB, 0xBA6, 0xCDA};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(image.offset_of(kit::load32(entries + 4 * i)), blocks[i]) << i;
  }
}

TEST(ShowModuleImage, IsTheStoredImageAtItsOwnSegment) {
  const auto image = show_module_image();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), assets::StoredModuleImage.begin()));
  EXPECT_EQ(kit::far_pointer(image.data()), kit::make_far_pointer(kit::kShowImageSegment, 0));
  EXPECT_EQ(show_module_image().data(), image.data());
}

TEST_F(Relink, UnlinkReleasesTheTableAndTheHandlesAndKeepsTheFields) {
  // These limits leave room for just one relinked module of this size. If unlink kept either the
  // table or the handle, the second relink below would run out and end the test program.
  kit::set_limits({.kit_memory = 16, .instrument_handles = 1});
  FixtureModule m;
  m.instruments = {square_instrument(8)};
  MappedImage first(m.build());
  MappedImage second(m.build());
  relink_module(first.data(), music_four_channel_player());
  // The copy is taken after relinking, so the comparison below covers the pointers and handles
  // that relink wrote as well as the decoded samples.
  const std::vector<std::uint8_t> relinked = first.bytes;
  unlink_module(first.data());
  EXPECT_EQ(first.bytes, relinked);  // pointers, handles and decoded samples stay
  // The pattern table's 16 bytes and the one handle are free again.
  relink_module(second.data(), music_four_channel_player());
  EXPECT_EQ(kit::load16(record(second.data(), 0) + im::kHandle), 1);
}

TEST_F(Relink, ARelinkedImagePlays) {
  Playing song(stored_show_module());
  kit.clock.run_until(kSec);
  EXPECT_EQ(rows_from_start(kit.info()), 8);
}

FixtureModule three_samples() {
  // Three samples of 64 bytes make 192 in all. The limit cases are built on these figures: 191
  // bytes of soundcard memory is one too few, and two handles run out at the third instrument.
  FixtureModule m;
  m.instruments = {square_instrument(64), square_instrument(64), square_instrument(64)};
  return m;
}

// The bytes are taken by value because relinking writes into the image, so the caller's vector
// stays as it was. The mapping ends with the function, and nothing is unlinked.
void relink_fresh(std::vector<std::uint8_t> bytes) {
  MappedImage image(std::move(bytes));
  relink_module(image.data(), music_four_channel_player());
}

struct LimitCase {
  kit::Limits limits;
  const char* message;
};

class RelinkRunsOut : public ::testing::TestWithParam<LimitCase> {};

TEST_P(RelinkRunsOut, EndsInTheKitsErrorExit) {
  KitSession kit(kit::DeviceKind::silent);
  // The limits are set ahead of EXPECT_EXIT so that they already hold in the child process that
  // runs the relink. The exit ends only that child, and the test goes on to check its code and
  // output.
  kit::set_limits(GetParam().limits);
  EXPECT_EXIT(relink_fresh(three_samples().build()), ::testing::ExitedWithCode(1),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, RelinkRunsOut,
    ::testing::Values(
        LimitCase{{.kit_memory = 0}, "^Music kit error: Out of memory\n$"},
        LimitCase{{.instrument_handles = 2}, "^Music kit error: Out of instrument handles\n$"},
        LimitCase{{.soundcard_memory = 191}, "^Music kit error: Out of soundcard memory\n$"}));

// The record's loop and volume reach the device: a loop past the sample's end is refused there.
TEST(RelinkErrorExit, TheDeviceGetsTheRecordsLoopAndVolume) {
  KitSession kit(kit::DeviceKind::silent);
  // Each pair breaks one rule and keeps the other: a loop end of 65 lies past the 64-byte sample,
  // and a volume of 65 is above the maximum of 64.
  for (auto [loop_end, volume] : {std::pair{65, 64}, std::pair{64, 65}}) {
    FixtureModule m = three_samples();
    m.instruments[1].loop = 1;
    m.instruments[1].loop_start = 10;
    m.instruments[1].loop_end = static_cast<std::uint16_t>(loop_end);
    m.instruments[1].volume = static_cast<std::uint8_t>(volume);
    EXPECT_EXIT(relink_fresh(m.build()), ::testing::ExitedWithCode(1),
                "^Music kit error: Invalid instrument\n$");
  }
  // A loop end equal to the length is still valid, since the end is exclusive. This call runs in
  // the test process itself, so a refusal would end the whole program.
  FixtureModule fine = three_samples();
  fine.instruments[1].loop = 1;
  fine.instruments[1].loop_start = 10;
  fine.instruments[1].loop_end = 64;
  relink_fresh(fine.build());
}

struct DamageCase {
  const char* name;
  // Applied to the finished bytes before they are mapped, so one case can shorten the image while
  // another overwrites a count or length within it.
  std::function<void(std::vector<std::uint8_t>&)> damage;
  const char* message;
};

class RelinkRejects : public ::testing::TestWithParam<DamageCase> {};

// A header or record whose counts and lengths run past the image is refused before anything
// is read or written outside it.
TEST_P(RelinkRejects, ImagesWhosePartsRunPastTheirEnd) {
  KitSession kit(kit::DeviceKind::silent);
  std::vector<std::uint8_t> image = three_samples().build();
  GetParam().damage(image);
  EXPECT_EXIT(relink_fresh(image), ::testing::ExitedWithCode(1), GetParam().message);
}

// The pattern case overwrites the length word of pattern 0, which follows the header, one order
// byte and three 64-byte records. The sample case drops the last byte of the image, which belongs
// to the last sample, hence instrument 3 in the message. Names become test name suffixes, so they
// must be plain letters, digits or underscores. Brackets in the messages are escaped because
// GoogleTest matches them as regular expressions.
INSTANTIATE_TEST_SUITE_P(
    Damage, RelinkRejects,
    ::testing::Values(
        DamageCase{"Short", [](auto& b) { b.resize(0x60); },
                   "Invalid module \\(the image is shorter than its header\\)"},
        DamageCase{"SongLength", [](auto& b) { kit::store16(&b[im::kSongLength], 0xFFFF); },
                   "Invalid module \\(the order list runs past the end of the image\\)"},
        DamageCase{"InstrumentCount",
                   [](auto& b) { kit::store16(&b[im::kInstrumentCount], 0x7FFF); },
                   "the instrument records run past the end of the image"},
        DamageCase{"PatternLength",
                   [](auto& b) { kit::store16(&b[im::kHeaderBytes + 1 + 3 * 64], 0xFFF0); },
                   "pattern 0 runs past the end of the image"},
        DamageCase{"SampleBytes", [](auto& b) { b.pop_back(); },
                   "the sample of instrument 3 runs past the end of the image"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(UnlinkErrorExit, ASecondUnlinkFindsNoTableToFree) {
  KitSession kit(kit::DeviceKind::silent);
  MappedImage image(three_samples().build());
  relink_module(image.data(), music_four_channel_player());
  unlink_module(image.data());
  // Unlinking leaves the header's table pointer in place, so the second call passes on the address
  // of a block that has already been freed, and the memory pool refuses it.
  EXPECT_EXIT(unlink_module(image.data()), ::testing::ExitedWithCode(1),
              "^Music kit error: Invalid memory block\n$");
}

TEST(PlayErrorExit, RefusesImagesThatAreNotRelinkedOrNotValid) {
  KitSession kit(kit::DeviceKind::silent);
  MappedImage stored(three_samples().build());
  EXPECT_EXIT(music_play_module(stored.data(), 0), ::testing::ExitedWithCode(1),
              "Invalid module \\(the module is not relinked for the four-channel player\\)");
  FixtureModule m = three_samples();
  m.patterns = {{0x01, 0x00, 0xF0, 0xF0, 0xF0, 0xF0}};  // an event byte of 0
  MappedImage bad(m.build());
  // Relinking succeeds although the pattern is bad, because it steps over blocks by their length
  // words without decoding them. The event bytes are checked when play starts.
  relink_module(bad.data(), music_four_channel_player());
  EXPECT_EXIT(music_play_module(bad.data(), 0), ::testing::ExitedWithCode(1),
              "Invalid module \\(pattern 0: row 0 has an invalid event\\)");
}

}  // namespace
}  // namespace glimbor::testing
