// The module generator: packing, the score and recipe readers, synthesis and the shape check.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/music/image_reading.h"
#include "tools/modgen/idle_bytes.h"
#include "tools/modgen/module_image.h"
#include "tools/modgen/module_shape.h"
#include "tools/modgen/pattern_packer.h"
#include "tools/modgen/recipe.h"
#include "tools/modgen/score.h"

namespace glimbor::modgen {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  // A file that cannot be opened gives an empty string and no error, so a wrong path shows up only
  // in what the callers do with the text.
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PatternPacker, EmptyRowsTakeTheFewestGroupBytes) {
  struct Case {
    std::vector<int> event_rows;  // channel 0 plays C-1 on these rows
    Bytes expected;
  };
  // A group byte holds the channel mask in its low four bits and the number of empty rows that
  // follow in its high four, so one group spans at most 16 rows. For events on rows 0 and 17, F1
  // 01 covers rows 0-15, 00 covers row 16 alone, F1 01 covers 17-32, F0 covers 33-48 and E0 the
  // last 15, which makes 64.
  const Case cases[] = {
      {{}, {0xF0, 0xF0, 0xF0, 0xF0}},
      {{0}, {0xF1, 0x01, 0xF0, 0xF0, 0xF0}},
      {{0, 16}, {0xF1, 0x01, 0xF1, 0x01, 0xF0, 0xF0}},
      {{0, 17}, {0xF1, 0x01, 0x00, 0xF1, 0x01, 0xF0, 0xE0}},
      {{63}, {0xF0, 0xF0, 0xF0, 0xE0, 0x01, 0x01}},
  };
  for (const auto& c : cases) {
    Pattern p;
    for (int r : c.event_rows) p.rows[r][0].note = 1;
    EXPECT_EQ(pack_pattern(p), c.expected)
        << "first event row " << (c.event_rows.empty() ? -1 : c.event_rows[0]);
  }
}

TEST(PatternPacker, EventsCarryInstrumentAndEffectOnlyWhenGiven) {
  Pattern p;
  p.rows[0][1] = {36, 7, true, 0xC, 0x20};  // B-3, instrument 7, C20
  p.rows[0][3] = {0, 0, true, 0xE, 0xC2};   // effect alone
  p.rows[1][2] = {0, 4, false, 0, 0};       // instrument alone
  const Bytes packed = pack_pattern(p);
  // The mask 0x0A selects channels 1 and 3. An event byte holds the note in its low six bits, with
  // 0x40 announcing an instrument byte and 0x80 two effect bytes, so the full event starts with 36
  // | 0xC0 and the effect alone with 0x80. Row 1 starts with 0xF4: channel 2, then 15 empty rows.
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 10),
            (Bytes{0x0A, 36 | 0xC0, 7, 0xC, 0x20, 0x80, 0xE, 0xC2, 0xF4, 0x40}));
  // Reading the block back with the tests' own decoder also covers what the ten-byte comparison
  // leaves out: the rows must total 64 with no byte left over.
  const auto d = music_test::decode_pattern(packed);
  ASSERT_EQ(d.error, "");
  EXPECT_TRUE(d.minimal);
  EXPECT_EQ(d.grid[0][1].note, 36);
  EXPECT_EQ(d.grid[0][1].param, 0x20);
  EXPECT_EQ(d.grid[1][2].instrument, 4);
}

TEST(DeltaCode, StoresDifferencesFromZero) {
  EXPECT_EQ(delta_code({128, 128, 130, 128}), (Bytes{0x80, 0x00, 0x02, 0xFE}));
  // Differences wrap modulo 256: 255 - 0 is 0xFF, and 1 - 255 is -254, stored as 0x02. The first
  // byte is the difference from 0, so it equals the first sample.
  EXPECT_EQ(delta_code({0, 255, 1}), (Bytes{0x00, 0xFF, 0x02}));
}

const char* const kScoreHead = "song \"Intro\"\norder 0\npanning -64 64 64 -64\npattern 0\n";

// Only channel 0 of row 0 takes the given cell; the rest stays empty. A count of 64 makes a
// complete pattern, so another count gives a faulty one on purpose.
std::string rows(int count, const std::string& first = "--- .. ...") {
  std::string s;
  for (int r = 0; r < count; ++r) {
    s += (r < 10 ? "0" : "") + std::to_string(r) + " | " + (r == 0 ? first : "--- .. ...") +
         " | --- .. ... | --- .. ... | --- .. ...\n";
  }
  return s;
}

TEST(ScoreReader, ReadsNotesInstrumentsAndEffects) {
  std::string text = std::string(kScoreHead) + rows(64, "C#2 07 a0F");
  // The text goes in just before the last '...' of row 0. The inserted dots become the cell's
  // effect column, and the old ones end up as the tail of the comment.
  text.insert(text.find("...\n01"), "...  # a comment after the row");
  const Song song = read_score(text, "s");
  const Event& e = song.patterns[0].rows[0][0];
  // Notes count semitones from C-1 = 1, so C#2 is one octave and one semitone higher: 1 + 12 + 1 =
  // 14.
  EXPECT_EQ(e.note, 14);
  EXPECT_EQ(e.instrument, 7);
  EXPECT_TRUE(e.has_effect);
  EXPECT_EQ(e.command, 0xA);
  EXPECT_EQ(e.param, 0x0F);
  EXPECT_EQ(song.name, "Intro");
  EXPECT_EQ(song.panning[0], -64);
  EXPECT_EQ(parse_note("C-1"), 1);
  EXPECT_EQ(parse_note("B-3"), 36);
  // The range is three octaves, 1 to 36. A note above it gives 0, the same value that stands for
  // no note in an event.
  EXPECT_EQ(parse_note("C-4"), 0);
}

TEST(ScoreReader, RejectsFaultsWithTheirLine) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string head = kScoreHead;
  const Case cases[] = {
      {head + rows(63), "has 63 rows"},
      {head + rows(64) + "64 | --- .. ... | --- .. ... | --- .. ... | --- .. ...\n",
       "more than 64"},
      {head + rows(64, "H-2 01 ..."), ":5: channel 0: bad note 'H-2'"},
      {head + rows(64, "C-2 32 ..."), "instrument 32 outside"},
      {head + rows(64, "C-2 01 000"), "effect 000 does nothing"},
      {head + rows(64, "C-2 01 G00"), "bad effect"},
      {head + rows(64, "C-2 01"), "expected 'note instrument effect'"},
      {head + "01 | --- .. ... | --- .. ... | --- .. ... | --- .. ...\n", "expected row 0"},
      {"song \"Intro\"\npanning 0 0 0 0\npattern 0\n" + rows(64), "needs song, order and panning"},
      {"song \"Intro\"\norder 1\npanning 0 0 0 0\npattern 0\n" + rows(64), "missing pattern 1"},
  };
  for (const auto& c : cases) {
    try {
      read_score(c.text, "score.txt");
      // Reached only when the reader accepts the faulty text. Without it, such a case would pass
      // unnoticed, since the checks sit in the catch block.
      ADD_FAILURE() << "accepted, expected: " << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << e.what() << " / expected: " << c.message;
    }
  }
}

TEST(IdleBytes, FindsBytesThatChangeNothing) {
  struct Case {
    std::vector<Event> channel_0;  // on rows 0, 1, 2, ...
    std::string found;             // "" when every byte counts
  };
  // The fields are note, instrument, whether there is an effect, its command and its parameter.
  // The instrument matters most here: naming it again has an effect only if the instrument, the
  // volume or the channel's silence has changed since.
  const Event note{1, 3, false, 0, 0};
  const Event bare{1, 0, false, 0, 0};
  const Event soft{1, 0, true, 0xC, 0x18};
  const Event soft_again{1, 3, true, 0xC, 0x18};
  const Event slide_up{13, 0, true, 0x3, 0x20};
  const Event keep_sliding{0, 0, true, 0x3, 0x00};
  // In the slide cases the periods are 428 apart. Two rows of 160 cover 320 and stop short, which
  // is reported at the row where the slide starts; a third reaches 480 and arrives, and a fourth
  // has nothing left to do. A parameter of 00 carries on at the earlier speed.
  const Case cases[] = {
      {{note, bare, note}, "row 2 channel 0: instrument 3 again changes nothing"},
      {{note, soft, note}, ""},                 // the instrument restores the volume
      {{note, {1, 2, false, 0, 0}, note}, ""},  // a change of instrument and back
      {{note, soft_again}, "row 1 channel 0: instrument 3 again"},
      {{note, soft, soft}, "row 2 channel 0: the volume is already 24"},
      {{note, {1, 0, true, 0xA, 0x02}, note}, ""},  // a slide leaves the volume unknown
      {{note, {0, 0, true, 0xA, 0x00}}, "row 1 channel 0: a slide of 0 does nothing"},
      {{note, {1, 0, true, 0xE, 0xC2}, note}, ""},  // a cut silences the channel
      // C-1 (856) up to C-2 (428) at 0x20 a tick, 160 a row: the third row arrives.
      {{note, slide_up, keep_sliding, keep_sliding}, ""},
      {{note, slide_up, keep_sliding}, "row 1 channel 0: the slide stops short of its note"},
      {{note, slide_up, keep_sliding, keep_sliding, keep_sliding},
       "row 4 channel 0: the slide has already reached its note"},
      {{keep_sliding, note}, ""},  // a slide from before the pattern cannot be judged
  };
  for (const auto& c : cases) {
    Song song;
    // The events under test go into pattern 1. Pattern 0 holds the same note and instrument, so
    // state that leaked across patterns would make the instrument on row 0 of pattern 1 look
    // repeated.
    song.patterns.resize(2);
    for (std::size_t r = 0; r < c.channel_0.size(); ++r)
      song.patterns[1].rows[r][0] = c.channel_0[r];
    song.patterns[0].rows[0][0] = note;  // nothing carries over from another pattern
    const auto found = idle_bytes(song);
    if (c.found.empty()) {
      // The streamed operand is evaluated only when the check fails, and then the list has a first
      // element.
      EXPECT_TRUE(found.empty()) << found[0];
    } else {
      ASSERT_EQ(found.size(), 1u) << c.found;
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix; the rest of the message is free.
      EXPECT_EQ(found[0].rfind("pattern 1 " + c.found, 0), 0u) << found[0];
    }
  }
  const Song show = read_score(file_text(GLIMBOR_SOURCE_DIR "/assets/music/score.txt"), "score");
  EXPECT_EQ(idle_bytes(show), std::vector<std::string>{});
}

Recipe looped_recipe() {
  Recipe r;
  r.instrument = 7;
  r.length = 400;
  r.rate = 16574;
  r.loop = true;
  r.loop_start = 40;
  r.loop_end = 400;
  Layer l;
  l.wave = Wave::additive;
  // The loop runs from 40 to 400, so nine cycles share 360 samples and each takes exactly 40. The
  // synthesis test depends on these figures: cycle 40-79 must equal 360-399.
  l.cycles_per_loop = 9;
  l.harmonics = 6;
  r.layers.push_back(l);
  return r;
}

TEST(Synthesis, LoopedSamplesRepeatWholeCycles) {
  const auto s = synthesise(looped_recipe());
  ASSERT_EQ(s.size(), 400u);
  EXPECT_EQ(s.front(), 128);
  EXPECT_EQ(s.back(), 128);
  // One cycle is 40 samples: the loop's last cycle continues into its first.
  for (int i = 40; i < 80; ++i) EXPECT_EQ(s[i], s[i + 320]) << i;
  Recipe bad = looped_recipe();
  // Half a cycle would be left over at the end of the loop, so the wave would jump when it returns
  // to the start. A decaying level, tried next, would also fail to match there. Both are refused
  // outright.
  bad.layers[0].cycles_per_loop = 9.5;
  EXPECT_THROW(synthesise(bad), std::runtime_error);
  bad = looped_recipe();
  bad.layers[0].decay = 0.1;
  EXPECT_THROW(synthesise(bad), std::runtime_error);
}

TEST(Synthesis, RecipesOfTheShowRenderTheSameEachTime) {
  const auto recipes = read_recipes(file_text(GLIMBOR_SOURCE_DIR "/assets/music/instruments.txt"),
                                    "instruments.txt");
  int rendered = 0;
  for (const auto& r : recipes) {
    if (r.length == 0) continue;
    const auto a = synthesise(r);
    // Rendering twice in one process catches state carried over from one call to the next, such as
    // a noise generator that goes on from where it stopped.
    EXPECT_EQ(a, synthesise(r)) << "instrument " << r.instrument;
    EXPECT_EQ(a.size(), static_cast<std::size_t>(r.length));
    ++rendered;
  }
  // Guards against a loop that checks nothing: with no recipes read, the comparisons above would
  // all pass.
  EXPECT_EQ(rendered, 5);
}

TEST(RecipeReader, RejectsFaultsWithTheirLine) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"instrument 2\n length 10\n layer buzz\nend\n", ":3: unknown wave 'buzz'"},
      {"instrument 2\n length 10\n layer sine pitch\nend\n", "missing value after 'pitch'"},
      {"instrument 2\n length 10\nend\n", ":3: an instrument needs both"},
      {"instrument 2\n length 10\n layer sine pitch 100\n", "'end' missing"},
      {"length 10\n", "outside an instrument block"},
      {"instrument 40\nend\n", "instrument outside 1-31"},
      {"instrument 2\n volume 65\nend\n", "volume outside 0-64"},
      {"instrument 2\n length 10\n layer sine pitch 100 to 50\nend\n", "expected 'glide'"},
      {"instrument 2\n length 10\n layer saw level 1\nend\n", ":4: a layer needs a pitch"},
  };
  for (const auto& c : cases) {
    try {
      read_recipes(c.text, "r.txt");
      ADD_FAILURE() << "accepted, expected: " << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << e.what() << " / expected: " << c.message;
    }
  }
}

TEST(ShapeCheck, NamesEachFigureThatIsOff) {
  const Song song = read_score(file_text(GLIMBOR_SOURCE_DIR "/assets/music/score.txt"), "score");
  std::vector<Instrument> instruments;
  for (auto& r : read_recipes(file_text(GLIMBOR_SOURCE_DIR "/assets/music/instruments.txt"), "r"))
    instruments.push_back({r, r.length > 0 ? synthesise(r) : Bytes{}});
  // The unchanged show must give no complaints first, so that each problem found below comes from
  // the one change made there.
  EXPECT_TRUE(shape_problems(song, instruments, build_module_image(song, instruments)).empty());

  Song longer = song;
  // The empty row lies inside the run of an earlier group. The event splits that run, adding a
  // group byte and an event byte, so the pattern grows from 233 to 235 bytes and the image by the
  // same two, from 19318 to 19320. One change therefore gives two messages.
  longer.patterns[2].rows[1][0].note = 1;  // one more event on an empty row: two bytes
  auto problems = shape_problems(longer, instruments, build_module_image(longer, instruments));
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], "pattern 2 packs to 235 bytes, needs 233 (2 too many)");
  EXPECT_EQ(problems[1], "the image is 19320 bytes, needs 19318");

  auto quieter = instruments;
  for (auto& i : quieter) {
    // The volume is a single byte in the record, so a change from 51 to 50 moves nothing else and
    // only one problem is expected.
    if (i.recipe.instrument == 4) i.recipe.volume = 50;
  }
  problems = shape_problems(song, quieter, build_module_image(song, quieter));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "instrument 4: volume 50, needs 51");
}

}  // namespace
}  // namespace glimbor::modgen
