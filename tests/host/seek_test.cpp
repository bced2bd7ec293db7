// Headless runs from --start to --until, and the listener's volume and stereo separation: the
// captures of a part of the show are that part of a whole run's, frame for frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/options.h"
#include "host/headless/headless.h"
#include "show/show.h"
#include "tests/host/temp_files.h"

namespace glimbor::host {
namespace {

using HashLines = std::map<std::uint64_t, std::string>;  // frame number -> hash

// glimbor with these arguments (the program's name first), headless; status 0 expected.
void run_glimbor(const std::vector<const char*>& args) {
  Options options;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_FALSE(parse_options(static_cast<int>(args.size()), args.data(), options, out, err))
      << err.str();
  EXPECT_EQ(run_headless(options), 0);
}

// Runs glimbor --headless with the arguments (and --hashes into a file); its hash lines. With
// json, the summary's JSON goes there.
HashLines run_hashes(std::vector<const char*> args, std::string* json = nullptr) {
  const std::string hashes = temp_path("seek.hashes").string();
  const std::string json_file = temp_path("seek.json").string();
  args.insert(args.begin(), {"glimbor", "--headless", "--hashes", hashes.c_str()});
  if (json != nullptr) args.insert(args.end(), {"--json", json_file.c_str()});
  run_glimbor(args);
  HashLines lines;
  std::ifstream in(hashes);
  std::uint64_t number = 0;
  std::string hash;
  while (in >> number >> hash) lines[number] = hash;
  std::remove(hashes.c_str());
  if (json != nullptr) {
    const std::vector<std::uint8_t> bytes = read_file(json_file);
    json->assign(bytes.begin(), bytes.end());
    std::remove(json_file.c_str());
  }
  return lines;
}

// The whole show's hash lines, once for all the tests here.
const HashLines& whole_run() {
  static const HashLines whole = run_hashes({});
  return whole;
}

HashLines whole_between(std::uint64_t first, std::uint64_t last) {
  HashLines part;
  for (const auto& [n, h] : whole_run()) {
    if (n >= first && n <= last) part[n] = h;
  }
  return part;
}

// A start point and the first frame of that scene call in a whole run.
struct SceneCase {
  const char* start;
  std::uint64_t first_frame;
};

TEST(Seek, FromASceneTheFramesAreTheWholeRunsFromItsFirstFrameOn) {
  ASSERT_EQ(whole_run().size(), 13728u);
  for (const SceneCase& c : {SceneCase{"cube", 1649}, SceneCase{"circle_transition", 10860},
                             SceneCase{"circle_transition:2", 13668}}) {
    std::string json;
    const HashLines seek = run_hashes({"--start", c.start}, &json);
    ASSERT_FALSE(seek.empty()) << c.start;
    // The summary starts at the scene sought.
    const std::string name(c.start, std::strcspn(c.start, ":"));
    EXPECT_EQ(json.rfind("{\"scenes\": [{\"name\": \"" + name +
                             "\", \"first_frame\": " + std::to_string(c.first_frame) + ",",
                         0),
              0u)
        << json;
    EXPECT_EQ(seek.begin()->first, c.first_frame) << c.start;
    EXPECT_TRUE(seek == whole_between(c.first_frame, UINT64_MAX)) << c.start;
  }
}

// Refresh n starts at n * 359200 / 25.175 MHz: frames 7009-7709 are those of 100 s up to 110 s.
TEST(Seek, BetweenTwoTimesOnlyThoseFramesNumberedAsInAWholeRun) {
  const HashLines part = run_hashes({"--start", "100", "--until", "110"});
  ASSERT_FALSE(part.empty());
  EXPECT_EQ(part.begin()->first, 7009u);
  EXPECT_EQ(part.rbegin()->first, 7709u);
  EXPECT_TRUE(part == whole_between(7009, 7709));
}

TEST(Seek, UntilASceneEndsBeforeIt) {
  const HashLines part = run_hashes({"--start", "cube", "--until", "credits"});
  EXPECT_TRUE(part == whole_between(1649, 4650));
}

// The show lasts 195.9 s: a start after its end captures nothing, and the run says it failed,
// leaving every target as it was.
TEST(Seek, AStartAfterTheShowsEndFailsAndLeavesTheTargets) {
  const std::string hashes = temp_path("seek_late.hashes").string();
  const std::string json = temp_path("seek_late.json").string();
  std::ofstream(hashes) << "KEEP";
  std::ofstream(json) << "KEEP";
  const std::vector<const char*> args = {"glimbor",  "--headless",   "--start", "300",
                                         "--hashes", hashes.c_str(), "--json",  json.c_str()};
  Options options;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_FALSE(parse_options(static_cast<int>(args.size()), args.data(), options, out, err));
  EXPECT_EQ(run_headless(options), 1);
  for (const std::string& path : {hashes, json}) {
    const std::vector<std::uint8_t> kept = read_file(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "KEEP") << path;
    std::remove(path.c_str());
  }
}

// Ranges are checked against the first frame of each scene call: the ones of a whole run, on
// the capture device and on the silent device.
TEST(Seek, TheScenesFirstFramesAreAWholeRunsOnEitherDevice) {
  for (const bool silent : {false, true}) {
    std::string json;
    run_hashes(silent ? std::vector<const char*>{"--no-sound"} : std::vector<const char*>{}, &json);
    std::size_t step = 0;
    for (std::size_t at = json.find("\"first_frame\": "); at != std::string::npos;
         at = json.find("\"first_frame\": ", at + 1), ++step) {
      ASSERT_LT(step, kSceneSteps);
      EXPECT_EQ(std::stoull(json.substr(at + 15)), step_first_frame(step, silent))
          << step << (silent ? " silent" : "");
    }
    EXPECT_EQ(step, kSceneSteps);
  }
}

// --- Audio: 20 s, the whole run's and with the listener's settings. ---

std::vector<std::int16_t> run_wav(std::vector<const char*> args) {
  const std::string wav = temp_path("seek.wav").string();
  args.insert(args.begin(), {"glimbor", "--headless", "--until", "20", "--wav", wav.c_str()});
  run_glimbor(args);
  const std::vector<std::uint8_t> bytes = read_file(wav);
  std::remove(wav.c_str());
  std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

std::size_t frames_differing_between_channels(const std::vector<std::int16_t>& stereo) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) n += stereo[i] != stereo[i + 1];
  return n;
}

TEST(ListenerSettings, VolumeZeroIsSilenceOfTheSameLength) {
  const std::vector<std::int16_t> full = run_wav({});
  const std::vector<std::int16_t> silent = run_wav({"--volume", "0"});
  ASSERT_GT(full.size(), 2u * 44100 * 19);
  EXPECT_EQ(silent.size(), full.size());
  EXPECT_EQ(std::count(silent.begin(), silent.end(), 0), static_cast<long>(silent.size()));
  EXPECT_GT(frames_differing_between_channels(full), full.size() / 4);  // stored: hard panning
}

TEST(ListenerSettings, SeparationZeroGivesEqualChannels) {
  const std::vector<std::int16_t> mono = run_wav({"--separation", "0"});
  ASSERT_GT(mono.size(), 2u * 44100 * 19);
  EXPECT_EQ(frames_differing_between_channels(mono), 0u);
  EXPECT_NE(std::count(mono.begin(), mono.end(), 0), static_cast<long>(mono.size()));
}

}  // namespace
}  // namespace glimbor::host
