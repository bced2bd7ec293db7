// The whole show in virtual time with the capture device: the scene sequence, the music's pace,
// Escape held from a chosen frame, and the frames of two runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hal/hal.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "show/show.h"

namespace glimbor::testing {
namespace {

struct SceneEvent {
  std::string name;
  bool started = false;
  pc::Nanos time = 0;
  std::size_t frame = 0;  // graphics frames presented before it
  std::uint16_t position = 0, row = 0;
};

struct ShowRun {
  int status = -1;
  std::vector<SceneEvent> events;
  std::vector<std::uint64_t> hashes;  // every presented frame in graphics mode
  pc::Nanos end = 0;
  std::uint8_t final_mode = 0;
  std::vector<double> loudness;  // mean square of the captured audio, per tenth of a second
};

constexpr std::size_t kAudioRate = 44100;
constexpr std::size_t kLoudnessFrames = kAudioRate / 10;

std::uint64_t frame_hash(const pc::Frame& f) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto mix = [&h](const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  };
  mix(f.pixels, 64000);
  mix(f.palette, 768);
  return h;
}

ShowRun run_whole_show(std::optional<std::uint64_t> escape_from_frame) {
  ShowRun run;
  pc::Machine machine(pc::TimeKind::virtual_);
  install_machine(&machine);
  reset_runtime_rand();
  RetraceCounter = 0;
  kit::Setup setup;
  setup.scheduler = &machine;
  setup.device = kit::DeviceKind::capture;
  double sum = 0;
  std::size_t frames = 0;
  setup.capture = [&](std::span<const std::int16_t> stereo) {
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
      sum += static_cast<double>(stereo[i]) * stereo[i] +
             static_cast<double>(stereo[i + 1]) * stereo[i + 1];
      if (++frames == kLoudnessFrames) {
        run.loudness.push_back(sum / (2.0 * kLoudnessFrames));
        sum = 0;
        frames = 0;
      }
    }
  };
  setup.set_text_mode = [&machine] { machine.bios_set_mode(pc::kModeText80x25); };
  kit::configure(setup);
  set_scene_observer([&](const char* name, bool started) {
    MusicInfo* info = nullptr;
    music_get_information(&info);
    run.events.push_back(
        {name, started, machine.now(), run.hashes.size(), info->position, info->row});
  });
  bool escape_sent = false;
  machine.set_display([&](const pc::Frame& f) {
    if (f.video_mode == pc::kModeGraphics320x200) run.hashes.push_back(frame_hash(f));
    if (escape_from_frame && !escape_sent && run.hashes.size() >= *escape_from_frame) {
      machine.key_event(pc::kScanEscape);
      escape_sent = true;
    }
  });
  run.status = run_show();
  run.end = machine.now();
  run.final_mode = machine.video_mode();
  machine.set_display(nullptr);
  set_scene_observer(nullptr);
  install_machine(nullptr);
  return run;
}

std::vector<std::string> started(const ShowRun& run) {
  std::vector<std::string> names;
  for (const SceneEvent& e : run.events) {
    if (e.started) names.push_back(e.name);
  }
  return names;
}

double seconds(pc::Nanos t) {
  return static_cast<double>(t) / 1e9;
}

// Mean loudness over [from, to) seconds of the show.
double mean_loudness(const ShowRun& run, double from, double to) {
  const auto first = static_cast<std::size_t>(from * 10);
  const auto last = std::min(run.loudness.size(), static_cast<std::size_t>(to * 10));
  double total = 0;
  for (std::size_t i = first; i < last; ++i) total += run.loudness[i];
  return last > first ? total / static_cast<double>(last - first) : 0.0;
}

TEST(WholeShow, RunsTheSevenScenesToTheMusicAndReplaysExactly) {
  const ShowRun full = run_whole_show(std::nullopt);
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.final_mode, pc::kModeText80x25);
  const std::vector<std::string> sequence = {
      "opening",           "cube",       "credits",          "haired_font",
      "circle_transition", "title_fire", "circle_transition"};
  EXPECT_EQ(started(full), sequence);

  // The opening ends four rows into position 3, about 23.5 seconds in.
  ASSERT_GE(full.events.size(), 2u);
  const SceneEvent& opening_end = full.events[1];
  EXPECT_EQ(opening_end.name, "opening");
  EXPECT_FALSE(opening_end.started);
  EXPECT_EQ(opening_end.position, 3);
  EXPECT_EQ(opening_end.row, 4);
  EXPECT_NEAR(seconds(opening_end.time), 23.5, 0.5);
  // A little over three minutes in all.
  EXPECT_GT(seconds(full.end), 180.0);
  EXPECT_LT(seconds(full.end), 240.0);

  // The title fire fades the music out: its last second is far quieter than its first seconds.
  ASSERT_GE(full.events.size(), 12u);
  ASSERT_EQ(full.events[10].name, "title_fire");
  const double fire_start = seconds(full.events[10].time);
  const double fire_end = seconds(full.events[11].time);
  const double loud = mean_loudness(full, fire_start + 1, fire_start + 4);
  EXPECT_GT(loud, 0.0);
  EXPECT_LT(mean_loudness(full, fire_end - 1, fire_end), loud / 50);

  // A second run with Escape held from the middle of the credits shows the same frames up to
  // there, ends the credits and skips the rest.
  ASSERT_GE(full.events.size(), 6u);
  ASSERT_EQ(full.events[4].name, "credits");
  const std::size_t kEscapeFrame = (full.events[4].frame + full.events[5].frame) / 2;
  const ShowRun escaped = run_whole_show(kEscapeFrame);
  EXPECT_EQ(escaped.status, 0);
  EXPECT_EQ(escaped.final_mode, pc::kModeText80x25);
  EXPECT_EQ(started(escaped), (std::vector<std::string>{"opening", "cube", "credits"}));
  ASSERT_GE(escaped.hashes.size(), kEscapeFrame);
  ASSERT_GT(full.hashes.size(), kEscapeFrame);
  for (std::size_t i = 0; i < kEscapeFrame; ++i) {
    ASSERT_EQ(escaped.hashes[i], full.hashes[i]) << "frame " << i;
  }
  EXPECT_LT(escaped.hashes.size(), kEscapeFrame + 10);
}

}  // namespace
}  // namespace glimbor::testing
