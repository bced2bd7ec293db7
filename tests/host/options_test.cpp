/*
 * Runs parse_options on made-up command lines and checks the options it fills in, the status it
 * returns and the text it writes. An empty status means that the program goes on; a set one is the
 * status it ends with, 0 for help and version, kExitUsage for a bad command line. The first tests
 * cover what is accepted, the later ones what is refused: bad numbers, ranges that end too soon
 * and outputs that share a file. Only the test of clashing outputs makes files of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/common/options.h"
#include "host/common/show_point.h"
#include "show/show.h"
#include "tests/host/temp_files.h"

namespace glimbor::host {
namespace {

// What one call left behind. The options are worth reading only when status is empty, so tests of
// accepted lines check that first where later checks depend on it.
struct Parsed {
  std::optional<int> status;
  Options options;
  std::string out;
  std::string err;
};

// Puts the program's name in front, as in a real argument list, so callers give the arguments
// alone. Each call starts from default Options and its own streams, so nothing carries over from
// one command line to the next.
Parsed parse(std::vector<const char*> args) {
  args.insert(args.begin(), "glimbor");
  Parsed p;
  std::ostringstream out;
  std::ostringstream err;
  p.status = parse_options(static_cast<int>(args.size()), args.data(), p.options, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(Options, NoArgumentsPlaysInAWindowWithSound) {
  const Parsed p = parse({});
  EXPECT_FALSE(p.status.has_value());
  EXPECT_FALSE(p.options.headless);
  EXPECT_FALSE(p.options.no_sound);
  // One means that every frame is captured. An explicit 0 is refused, as a later test shows.
  EXPECT_EQ(p.options.every, 1u);
  EXPECT_FALSE(p.options.escape_at.has_value());
  EXPECT_FALSE(p.options.max_seconds.has_value());
  EXPECT_EQ(p.options.scaler, Scaler::automatic);
  EXPECT_EQ(p.options.pacing, Pacing::automatic);
  EXPECT_EQ(p.options.look, Look::sharp);
  EXPECT_FALSE(p.options.stats);
}

TEST(Options, RecordScales) {
  struct Case {
    std::vector<const char*> scale;
    std::uint32_t across;
    std::uint32_t down;
  };
  // Without the option a frame of 320 by 200 grows 5 times across and 6 times down, to 1600 by
  // 1200, a 4:3 picture. A single number counts for both directions; two are given as across, x,
  // down.
  const Case cases[] = {{{}, 5, 6},
                        {{"--record-scale", "1"}, 1, 1},
                        {{"--record-scale", "2x3"}, 2, 3},
                        {{"--record-scale", "8"}, 8, 8}};
  for (const Case& c : cases) {
    std::vector<const char*> args = {"--headless", "--record", "show.mkv", "--no-prompt"};
    args.insert(args.end(), c.scale.begin(), c.scale.end());
    const Parsed p = parse(args);
    ASSERT_FALSE(p.status.has_value()) << p.err;
    EXPECT_EQ(p.options.record_file, "show.mkv");
    EXPECT_TRUE(p.options.no_prompt);
    EXPECT_EQ(p.options.record_scale_x, c.across);
    EXPECT_EQ(p.options.record_scale_y, c.down);
  }
}

TEST(Options, RecordQualities) {
  const std::pair<const char*, RecordQuality> cases[] = {
      {"fast", RecordQuality::fast}, {"good", RecordQuality::good}, {"best", RecordQuality::best}};
  // Good is also the quality when none is asked for.
  EXPECT_EQ(parse({"--headless", "--record", "a.mp4"}).options.record_quality, RecordQuality::good);
  for (const auto& [name, quality] : cases) {
    const Parsed p = parse({"--headless", "--record", "a.mp4", "--record-quality", name});
    ASSERT_FALSE(p.status.has_value()) << p.err;
    EXPECT_EQ(p.options.record_quality, quality) << name;
  }
  // --still takes two values, the show point and the file. It allows --record-scale without
  // --record, which is otherwise refused.
  const Parsed still =
      parse({"--headless", "--still", "circle_transition:2", "end.png", "--record-scale", "1"});
  ASSERT_FALSE(still.status.has_value()) << still.err;
  EXPECT_EQ(still.options.still_file, "end.png");
  ASSERT_TRUE(still.options.still_point.has_value());
  // Steps count from 0: circle_transition comes first at step 4, title_fire follows at 5, and the
  // second call is step 6.
  EXPECT_EQ(still.options.still_point->step, 6u);
  EXPECT_EQ(still.options.record_scale_x, 1u);
  // Headless without a recording, --no-prompt holds already: nothing to refuse.
  const Parsed plain = parse({"--headless", "--no-prompt"});
  EXPECT_FALSE(plain.status.has_value()) << plain.err;
  EXPECT_TRUE(plain.options.no_prompt);
}

TEST(Options, WindowScalersAndPacing) {
  EXPECT_EQ(parse({"--scaler", "gpu"}).options.scaler, Scaler::gpu);
  EXPECT_EQ(parse({"--scaler", "cpu", "--fullscreen"}).options.scaler, Scaler::cpu);
  EXPECT_EQ(parse({"--scaler", "auto"}).options.scaler, Scaler::automatic);
  EXPECT_EQ(parse({"--pacing", "exact"}).options.pacing, Pacing::exact);
  EXPECT_EQ(parse({"--pacing", "vsync"}).options.pacing, Pacing::vsync);
  // The statistics and the events file go with the window, so there is no --headless here; with it
  // both are refused.
  const Parsed p = parse({"--pacing", "blend", "--stats", "--events", "e.txt"});
  EXPECT_EQ(p.options.pacing, Pacing::blend);
  EXPECT_TRUE(p.options.stats);
  EXPECT_EQ(p.options.events_file, "e.txt");
  EXPECT_EQ(parse({"--pacing", "auto"}).options.pacing, Pacing::automatic);
  EXPECT_EQ(parse({"--look", "vga"}).options.look, Look::vga);
  EXPECT_EQ(parse({"--look", "auto"}).options.look, Look::automatic);
  EXPECT_EQ(parse({"--look", "sharp"}).options.look, Look::sharp);
  // The look of a recording is an option apart from the window's, with the same three names and
  // the same default.
  EXPECT_EQ(parse({"--headless", "--record", "a.mkv"}).options.record_look, Look::sharp);
  EXPECT_EQ(parse({"--headless", "--record", "a.mkv", "--record-look", "vga"}).options.record_look,
            Look::vga);
  EXPECT_EQ(parse({"--headless", "--record", "a.mkv", "--record-look", "auto"}).options.record_look,
            Look::automatic);
}

TEST(Options, HeadlessCapturesAndLimits) {
  const Parsed p =
      parse({"--headless", "--frames", "out", "--every", "35", "--hashes", "h.txt", "--wav",
             "a.wav", "--json", "s.json", "--escape-at", "700", "--max-seconds", "12.5"});
  ASSERT_FALSE(p.status.has_value()) << p.err;
  EXPECT_TRUE(p.options.headless);
  EXPECT_EQ(p.options.frames_dir, "out");
  EXPECT_EQ(p.options.every, 35u);
  EXPECT_EQ(p.options.hashes_file, "h.txt");
  EXPECT_EQ(p.options.wav_file, "a.wav");
  EXPECT_EQ(p.options.json_file, "s.json");
  EXPECT_EQ(p.options.escape_at, 700u);
  // 12.5 has an exact binary form, so the comparison needs no tolerance.
  EXPECT_EQ(p.options.max_seconds, 12.5);
}

TEST(Options, ShowPointsAndListening) {
  // --json is accepted without --headless, unlike the frames, hashes and sound captures.
  const Parsed p =
      parse({"--start", "circle_transition:2", "--until", "1000", "--loop", "--no-prompt",
             "--volume", "35", "--separation", "0", "--json", "w.json"});
  ASSERT_FALSE(p.status.has_value()) << p.err;
  EXPECT_EQ(p.options.start->step, 6u);
  // A point given in seconds has no step, only a time in nanoseconds: 1000 s is 10^12. A point
  // given as a scene has a step, and its time stays 0.
  EXPECT_FALSE(p.options.until->step.has_value());
  EXPECT_EQ(p.options.until->time, 1'000'000'000'000);
  EXPECT_TRUE(p.options.loop);
  EXPECT_TRUE(p.options.no_prompt);
  EXPECT_EQ(p.options.volume, 35);
  EXPECT_EQ(p.options.separation, 0);
  EXPECT_EQ(p.options.json_file, "w.json");

  // Names give a step and time 0; numbers give a time and no step. So \"opening\" and \"0\" differ
  // although both stand for the beginning.
  const struct {
    const char* text;
    std::optional<std::size_t> step;
    pc::Nanos time;
  } points[] = {{"opening", 0, 0},
                {"cube", 1, 0},
                {"circle_transition", 4, 0},
                {"title_fire", 5, 0},
                {"155.5", std::nullopt, 155'500'000'000},
                {"0", std::nullopt, 0}};
  for (const auto& c : points) {
    const Parsed q = parse({"--headless", "--start", c.text});
    ASSERT_FALSE(q.status.has_value()) << c.text << ": " << q.err;
    EXPECT_EQ(q.options.start->step, c.step) << c.text;
    EXPECT_EQ(q.options.start->time, c.time) << c.text;
  }
  // Every step of the sequence reads back as itself; the second call of a scene with ":2".
  for (std::size_t step = 0; step < scene_sequence().size(); ++step) {
    std::string error;
    // Names and parser must stay in agreement, since messages use the names and users type them
    // back.
    const auto point = parse_show_point(step_name(step), error);
    ASSERT_TRUE(point.has_value()) << step_name(step) << ": " << error;
    EXPECT_EQ(point->step, step) << step_name(step);
  }
  // The bare name means the first call, so the second needs its number.
  EXPECT_EQ(step_name(6), "circle_transition:2");

  const Parsed defaults = parse({});
  EXPECT_FALSE(defaults.options.start || defaults.options.until || defaults.options.loop ||
               defaults.options.no_prompt || defaults.options.separation);
  EXPECT_EQ(defaults.options.volume, 100);
}

TEST(Options, ExportsNeedNoMode) {
  // Neither --headless nor any other option of a mode is given, and the line must still pass.
  const Parsed p = parse({"--export-module", "m.mod", "--export-module-image", "m.img"});
  ASSERT_FALSE(p.status.has_value()) << p.err;
  EXPECT_EQ(p.options.export_module, "m.mod");
  EXPECT_EQ(p.options.export_module_image, "m.img");
}

TEST(Options, HelpAndVersionEndWithStatusZero) {
  const Parsed help = parse({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  // ... once the text is written: a stream that fails is an error with the reason.
  Options options;
  std::ostringstream full;
  // With badbit set every write to the stream fails, like a standard output that cannot take the
  // text.
  full.setstate(std::ios::badbit);
  std::ostringstream err;
  const char* args[] = {"glimbor", "--help"};
  EXPECT_EQ(parse_options(2, args, options, full, err), 1);
  // rfind from position 0 finds the text only at the very start, so this is a test of the prefix;
  // the reason after it depends on the system.
  EXPECT_EQ(err.str().rfind("glimbor: cannot write the help: ", 0), 0u) << err.str();
  const Parsed version = parse({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("glimbor ", 0), 0u) << version.out;
}

TEST(Options, ErrorsEndWithUsageStatus) {
  // Several entries are fine by themselves and wrong only in company: --every 2 lacks --frames,
  // --no-sound leaves --wav nothing to write, and two dashes would mix two outputs in one stream.
  const std::vector<std::vector<const char*>> bad = {
      {"--bogus"},
      {"--frames", "out"},  // captures need --headless
      {"--hashes", "h.txt"},
      {"--wav", "a.wav"},
      {"--headless", "--no-sound", "--wav", "a.wav"},  // the silent device has no audio
      {"--headless", "--fullscreen"},
      {"--headless", "--scaler", "cpu"},
      {"--scaler", "fast"},
      {"--pacing", "smooth"},
      {"--look", "crt"},
      {"--headless", "--look", "vga"},         // headless, --record-look is the look of a recording
      {"--headless", "--record-look", "vga"},  // without --record
      {"--headless", "--record", "a.mkv", "--record-look", "crt"},
      {"--headless", "--pacing", "exact"},  // pacing and its figures are the window's
      {"--headless", "--stats"},
      {"--headless", "--events", "e.txt"},
      {"--headless", "--frames", "out", "--every", "0"},
      {"--headless", "--every", "2"},  // --every without --frames
      {"--escape-at", "-3"},
      {"--max-seconds", "soon"},
      {"--headless", "extra"},
      {"--start", "bogus"},
      {"--start", "cube:2"},  // the cube plays once
      {"--start", "circle_transition:3"},
      {"--start", "-5"},
      {"--until", "12s"},
      {"--start", "cube", "--until", "opening"},  // --until must come after --start
      {"--start", "100", "--until", "50"},
      {"--volume", "101"},
      {"--separation", "-1"},
      {"--headless", "--loop"},
      {"--headless", "--record-quality", "fast"},  // without --record
      {"--headless", "--still", "bogus", "a.png"},
      {"--headless", "--still", "cube"},  // no file
      {"--still", "cube", "a.png"},       // without --headless
      {"--headless", "--record", "a.mp4", "--record-quality", "slow"},
      {"--record", "a.mkv"},  // without --headless
      {"--headless", "--record", "a.mkv", "--no-sound"},
      {"--headless", "--record-scale", "1"},  // without --record
      {"--headless", "--record", "a.mkv", "--record-scale", "0"},
      {"--headless", "--record", "a.mkv", "--record-scale", "9"},
      {"--headless", "--record", "a.mkv", "--record-scale", "2x"},
      {"--headless", "--record", "a.mkv", "--record-scale", "x2"},
      {"--headless", "--hashes", "-", "--json", "-"},  // one output at most on standard output
  };
  for (const auto& args : bad) {
    const Parsed p = parse(args);
    EXPECT_EQ(p.status, kExitUsage) << args.front();
    // The wording is left open here; later tests fix it for particular cases.
    EXPECT_FALSE(p.err.empty()) << args.front();
  }
}

// Numbers that do not fit, or are not numbers at all, are refused with the option's name.
TEST(Options, RefusesNonFiniteAndOutOfRangeNumbers) {
  // Several values lie just outside a limit: 18446744073709551616 is 2^64, one more than 64 bits
  // hold, and 10000000.5 is half a second over the longest time. 1e7000 is beyond the range of a
  // double.
  const std::vector<std::pair<const char*, const char*>> bad = {
      {"--max-seconds", "nan"},
      {"--max-seconds", "-nan"},
      {"--max-seconds", "inf"},
      {"--max-seconds", "-1"},
      {"--max-seconds", "1e7000"},
      {"--max-seconds", "10000000.5"},
      {"--max-seconds", "12s"},
      {"--escape-at", "99999999999999999999999"},
      {"--escape-at", "18446744073709551616"},
      {"--escape-at", "1e3"},
      {"--every", "1000001"},
  };
  for (const auto& [option, value] : bad) {
    // --headless and --frames are there so that --every is allowed. The refusal must then come
    // from the number and not from a missing option.
    const Parsed p = parse({"--headless", "--frames", "out", option, value});
    EXPECT_EQ(p.status, kExitUsage) << option << " " << value;
    EXPECT_NE(p.err.find(option), std::string::npos) << p.err;
  }
  // The limits themselves are accepted: 2^64 - 1 for the frame and ten million seconds for the
  // time.
  const Parsed largest =
      parse({"--headless", "--escape-at", "18446744073709551615", "--max-seconds", "10000000"});
  ASSERT_FALSE(largest.status.has_value()) << largest.err;
  EXPECT_EQ(largest.options.escape_at, 18446744073709551615u);
  EXPECT_EQ(largest.options.max_seconds, 1e7);
}

// Every option reads numbers alike: plain decimal digits (a fraction for seconds), nothing
// else, and a negative number is out of range rather than some other thing.
TEST(Options, OneNumberSyntaxForEveryOption) {
  // The messages tell two faults apart: text that is not a number in this syntax, and a number
  // that is outside the range. The value is quoted as typed, so the leading space of \" 5\" shows
  // up as a second space.
  const struct {
    const char* option;
    const char* value;
    const char* message;
  } refused[] = {
      {"--volume", "0x10", "--volume: not a whole number: 0x10"},
      {"--separation", "1e1", "--separation: not a whole number: 1e1"},
      {"--every", "+2", "--every: not a whole number: +2"},
      {"--escape-at", " 5", "--escape-at: not a whole number:  5"},
      {"--start", "0x10", "--start: not a show time in seconds: 0x10"},
      {"--until", "1e3", "--until: not a show time in seconds: 1e3"},
      {"--max-seconds", "0x10", "--max-seconds: not a number of seconds: 0x10"},
      {"--max-seconds", "1.5.2", "--max-seconds: not a number of seconds: 1.5.2"},
      {"--volume", "-1", "--volume: out of range (0 to 100): -1"},
      {"--every", "0", "--every: out of range (1 to 1000000): 0"},
      {"--start", "-1", "--start: a show time cannot be negative: -1"},
      {"--max-seconds", "-0.5", "--max-seconds: seconds out of range (0 to 1e+07): -0.5"},
  };
  for (const auto& c : refused) {
    const Parsed p = parse({"--headless", "--frames", "out", c.option, c.value});
    EXPECT_EQ(p.status, kExitUsage) << c.option << " " << c.value;
    // Only the first line is compared; anything after it is left free.
    EXPECT_EQ(p.err.substr(0, p.err.find('\n')), c.message);
  }
  // Leading zeros are decimal, not octal.
  const Parsed zeros = parse({"--headless", "--volume", "010", "--escape-at", "01000",
                              "--max-seconds", "012.50", "--start", "07"});
  // The values also have to form a valid range: the show starts at 7 s, and both 12.5 s and frame
  // 1000, at about 14.3 s, come later.
  ASSERT_FALSE(zeros.status.has_value()) << zeros.err;
  // Read as octal, 010 would be 8 and 01000 would be 512.
  EXPECT_EQ(zeros.options.volume, 10);
  EXPECT_EQ(zeros.options.escape_at, 1000u);
  EXPECT_EQ(zeros.options.max_seconds, 12.5);
  EXPECT_EQ(zeros.options.start->time, 7'000'000'000);
}

TEST(Options, EmptyFileNamesAreRefused) {
  for (const char* option : {"--frames", "--hashes", "--wav", "--json", "--record",
                             "--export-module", "--export-module-image"}) {
    // --headless is given because most of these options need it; without it they would be refused
    // for another reason.
    const Parsed p = parse({"--headless", option, ""});
    EXPECT_EQ(p.status, kExitUsage) << option;
    EXPECT_EQ(p.err.substr(0, p.err.find('\n')), std::string(option) + ": the file name is empty");
  }
  // --events is tested apart because --headless would refuse it before the name could matter.
  const Parsed events = parse({"--events", ""});  // the window's
  EXPECT_EQ(events.status, kExitUsage);
  EXPECT_EQ(events.err.substr(0, events.err.find('\n')), "--events: the file name is empty");
}

// A range that cannot hold a frame is refused before the show, whichever kinds its ends are:
// a scene is compared by the time its call begins (the silent device plays the scenes sooner).
TEST(Options, RangesThatEndBeforeTheyStartAreRefused) {
  // Frame numbers are turned into seconds for the comparison: frame 100 begins at 100 * 359200 /
  // 25175000 = 1.427 s. Frame 1649 begins at 23.528 s, just when the cube does, and is accepted.
  // The credits come at 66.361 s with sound, too late for --until 60, but at 37.8 s on the silent
  // device, where the same range is accepted.
  const struct {
    std::vector<const char*> args;
    const char* message;  // empty: accepted
  } cases[] = {
      {{"--start", "title_fire", "--until", "10"},
       "--until 10 does not come after --start title_fire (from 155.808 s)"},
      {{"--start", "100", "--until", "cube"},
       "--until cube (from 23.528 s) does not come after --start 100"},
      {{"--start", "cube", "--max-seconds", "5"},
       "--max-seconds 5 ends the show before --start cube (from 23.528 s)"},
      {{"--start", "50", "--escape-at", "100"},
       "--escape-at 100 (at 1.427 s) ends the show before --start 50"},
      {{"--start", "100", "--max-seconds", "50"},
       "--max-seconds 50 ends the show before --start 100"},
      {{"--start", "cube", "--until", "opening"},
       "--until opening does not come after --start cube"},
      {{"--start", "credits", "--until", "60"},
       "--until 60 does not come after --start credits (from 66.361 s)"},
      {{"--no-sound", "--start", "credits", "--until", "60"}, ""},  // credits at 37.8 s there
      {{"--start", "cube", "--until", "24"}, ""},
      {{"--start", "20", "--until", "cube"}, ""},
      {{"--start", "cube", "--escape-at", "1649"}, ""},  // the cube's first frame is captured
      {{"--start", "cube", "--max-seconds", "30"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<const char*> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Parsed p = parse(args);
    if (*c.message == '\0') {
      EXPECT_FALSE(p.status.has_value()) << p.err;
    } else {
      EXPECT_EQ(p.status, kExitUsage) << c.message;
      // The whole error text is compared, so nothing may follow the message, unlike the number
      // errors, of which only the first line counts.
      EXPECT_EQ(p.err, std::string(c.message) + "\n");
    }
  }
}

// Two outputs on one file would leave only the last written: refused, naming both, whether the
// names are equal, reach one file through a link, or put a file among the frames' pictures.
TEST(Options, TwoOutputsOnOneFileAreRefused) {
  const std::filesystem::path dir = temp_path("clash");
  // An earlier run that was cut short may have left the directory behind, and making the links
  // again over old ones would throw.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "fr");
  const std::string d = dir.string();
  // The stream is a temporary, closed at the end of the statement, so the file exists before the
  // hard link to it is made.
  std::ofstream(dir / "a.txt") << "old";
  std::filesystem::create_hard_link(dir / "a.txt", dir / "hard.txt");
  // The target is relative to the directory of the link, not to the working directory, so it
  // reaches the a.txt beside it.
  std::filesystem::create_symlink("a.txt", dir / "soft.txt");
  // The paths are strings owned by the table, because parse takes bare pointers that must stay
  // valid during the call.
  const struct {
    const char* first;
    std::string first_path;
    const char* second;
    std::string second_path;
    bool clash;
  } cases[] = {
      {"--hashes", d + "/x", "--json", d + "/x", true},
      {"--hashes", d + "/x", "--json", d + "/./x", true},
      {"--wav", d + "/X.mkv", "--record", d + "/X.mkv", true},
      {"--frames", d + "/fr", "--hashes", d + "/fr/frame_000000.png", true},
      {"--frames", d + "/new", "--json", d + "/new/frame_001234.png", true},  // not made yet
      {"--frames", d + "/fr", "--hashes", d + "/fr", true},
      {"--hashes", d + "/a.txt", "--wav", d + "/hard.txt", true},
      {"--hashes", d + "/soft.txt", "--json", d + "/a.txt", true},
      {"--export-module", d + "/m.mod", "--export-module-image", d + "/m.mod", true},
      {"--frames", d + "/fr", "--hashes", d + "/fr/notes.txt", false},
      {"--frames", d + "/fr", "--hashes", d + "/fr/frame_1.png", false},  // no picture's name
      {"--hashes", d + "/a.txt", "--json", d + "/b.txt", false},
  };
  // A frames directory claims itself and the names of its pictures, frame_ with six digits and
  // .png. So frame_001234.png inside it clashes, while notes.txt and frame_1.png do not.
  for (const auto& c : cases) {
    const Parsed p =
        parse({"--headless", c.first, c.first_path.c_str(), c.second, c.second_path.c_str()});
    if (c.clash) {
      EXPECT_EQ(p.status, kExitUsage) << c.first_path << " " << c.second_path;
      // Both options appear with the paths as typed, not as resolved, so the user can recognise
      // them even when a link joins them.
      EXPECT_EQ(p.err, std::string(c.first) + " " + c.first_path + " and " + c.second + " " +
                           c.second_path + " name the same file\n");
    } else {
      EXPECT_FALSE(p.status.has_value()) << p.err;
    }
  }
  // The checks in the loop are EXPECT, which do not leave the test, so this is reached after a
  // failed case too.
  std::filesystem::remove_all(dir);
}

// Each of the three is tried alone, as two dashes on one command line are refused.
TEST(Options, DashMeansStandardOutput) {
  for (const char* option : {"--hashes", "--wav", "--json"}) {
    const Parsed p = parse({"--headless", option, "-"});
    ASSERT_FALSE(p.status.has_value()) << option << p.err;
    EXPECT_TRUE(writes_to_standard_output(p.options)) << option;
  }
  // A named file must not count, or the answer would be true whenever an output is asked for.
  EXPECT_FALSE(writes_to_standard_output(parse({"--headless", "--json", "s.json"}).options));
}

// The silent device's tempo follows the scenes' update rates: the help says so.
TEST(Options, HelpExplainsTheSilentDevicesTempo) {
  const Parsed help = parse({"--help"});
  // The two lengths are fixed text here, so a change to the scenes' timing that alters them has to
  // be made in the help and in this test together.
  EXPECT_NE(help.out.find("118 s instead of 196 s"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace glimbor::host
