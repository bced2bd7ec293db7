#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/show_action.h"

namespace glimbor::host {
namespace {

constexpr pc::Nanos kMs = 1'000'000;

// What the controls were asked to do, as text: "pause", "seek 2", "volume +10", "tap".
struct Recorder {
  std::vector<std::string> calls;
  EscapeControl escape{[this](std::uint8_t s) {
                         if (s == pc::kScanEscape) calls.push_back("tap");
                       },
                       std::nullopt, std::nullopt};
  ShowControls controls{[this] { calls.push_back("pause"); },
                        [this](std::size_t to) { calls.push_back("seek " + std::to_string(to)); },
                        [this](int d) { calls.push_back("volume " + std::to_string(d)); },
                        [this](pc::Nanos d) { calls.push_back("by " + std::to_string(d / kMs)); },
                        [this](int n) { calls.push_back("step " + std::to_string(n)); },
                        [this] { calls.push_back("mute"); }};
};

TEST(ShowAction, EachActionDoesItsOneThing) {
  struct Case {
    ShowAction action;
    std::optional<std::size_t> step;
    pc::Nanos since_start;
    std::string call;
  };
  const Case cases[] = {
      {ShowAction::pause, 2, 5000 * kMs, "pause"},
      {ShowAction::next_scene, 2, 5000 * kMs, "tap"},
      // Back: to this scene's start, or to the one before within a second of it.
      {ShowAction::back, 3, 5000 * kMs, "seek 3"},
      {ShowAction::back, 3, kBackToPrevious, "seek 3"},
      {ShowAction::back, 3, kBackToPrevious - 1, "seek 2"},
      {ShowAction::back, 0, 0, "seek 0"},
      {ShowAction::back, std::nullopt, 0, "seek 0"},
      {ShowAction::from_the_start, 5, 5000 * kMs, "seek 0"},
      {ShowAction::louder, 1, 0, "volume " + std::to_string(kVolumeStep)},
      {ShowAction::quieter, 1, 0, "volume " + std::to_string(-kVolumeStep)},
      {ShowAction::seek_back, 1, 0, "by -5000"},
      {ShowAction::seek_on, 1, 0, "by 5000"},
      {ShowAction::seek_far_back, 1, 0, "by -60000"},
      {ShowAction::seek_far_on, 1, 0, "by 60000"},
      {ShowAction::step_on, 1, 0, "step 1"},
      {ShowAction::step_back, 1, 0, "step -1"},
      {ShowAction::mute, 1, 0, "mute"},
  };
  for (const Case& c : cases) {
    Recorder r;
    apply_action(c.action, r.escape, c.step, c.since_start, r.controls);
    EXPECT_EQ(r.calls, std::vector<std::string>{c.call}) << c.call;
  }
  Recorder r;
  apply_action(ShowAction::none, r.escape, 1, 0, r.controls);
  EXPECT_TRUE(r.calls.empty());
}

// Ending the show holds Escape, as a long press does; a host without seeks by time or steps
// (no controls for them) ignores those keys.
TEST(ShowAction, EndHoldsEscapeAndMissingControlsDoNothing) {
  Recorder r;
  apply_action(ShowAction::end_show, r.escape, 1, 0, r.controls);
  EXPECT_TRUE(r.escape.held());
  EXPECT_EQ(r.calls, std::vector<std::string>{"tap"});  // the press reached the port
  r.calls.clear();
  ShowControls basic{r.controls.pause, r.controls.seek_to, r.controls.change_volume};
  for (const ShowAction a : {ShowAction::seek_on, ShowAction::step_back, ShowAction::mute}) {
    apply_action(a, r.escape, 1, 0, basic);
  }
  EXPECT_TRUE(r.calls.empty());
}

}  // namespace
}  // namespace glimbor::host
