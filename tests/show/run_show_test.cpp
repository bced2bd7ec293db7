#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hal/hal.h"
#include "kit/kit.h"
#include "show/show.h"

namespace glimbor {
namespace {

// What the stand-in scenes saw and did.
std::vector<std::string> scene_calls;
std::vector<std::uint8_t> modes_seen;
std::function<void(const std::string&)> scene_action;

template <std::size_t I>
void stand_in_scene() {
  const std::string name = scene_sequence()[I].name;
  scene_calls.push_back(name);
  modes_seen.push_back(machine().video_mode());
  if (scene_action) scene_action(name);
}

template <std::size_t... I>
void install_stand_ins(std::index_sequence<I...>) {
  ((scene_sequence()[I].run = stand_in_scene<I>), ...);
}

const std::vector<std::string> kFullSequence = {
    "opening",           "cube",       "credits",          "haired_font",
    "circle_transition", "title_fire", "circle_transition"};

class RunShow : public testing::Test {
 protected:
  void SetUp() override {
    install_machine(&pc_);
    kit::Setup setup;
    setup.scheduler = &pc_;
    setup.device = kit::DeviceKind::silent;
    setup.set_text_mode = [this] { pc_.bios_set_mode(pc::kModeText80x25); };
    kit::configure(setup);
    saved_sequence_ = scene_sequence();
    install_stand_ins(std::make_index_sequence<kSceneSteps>());
    scene_calls.clear();
    modes_seen.clear();
    scene_action = nullptr;
    // A text screen and cursor of the user's own, to be found again afterwards.
    for (std::size_t i = 0; i < 4000; ++i) pc_.text()[i] = static_cast<std::uint8_t>(i * 7 + 3);
    goto_xy(17, 9);
    screen_before_.assign(pc_.text().begin(), pc_.text().begin() + 4000);
  }

  void TearDown() override {
    scene_sequence() = saved_sequence_;
    set_scene_observer(nullptr);
    set_allocation_failure(0);
    install_machine(nullptr);
  }

  void expect_text_state_restored() {
    EXPECT_EQ(pc_.video_mode(), pc::kModeText80x25);
    const std::vector<std::uint8_t> screen(pc_.text().begin(), pc_.text().begin() + 4000);
    EXPECT_EQ(screen, screen_before_);
    EXPECT_EQ(where_x(), 17);
    EXPECT_EQ(where_y(), 9);
  }

  pc::Machine pc_{pc::TimeKind::virtual_};
  std::array<SceneStep, kSceneSteps> saved_sequence_{};
  std::vector<std::uint8_t> screen_before_;
};

// Scenes draw over text memory and move the cursor while the show runs.
void scribble(const std::string&) {
  machine().text().fill(0x55);
  machine().bios_set_cursor(0, 3, 3);
  wait_retrace();
}

TEST_F(RunShow, AFullRunCallsTheSevenScenesInGraphicsModeAndRestoresTheTextScreen) {
  std::vector<std::string> observed;
  set_scene_observer([&](const char* name, bool started) {
    observed.push_back(std::string(started ? "+" : "-") + name);
  });
  scene_action = scribble;
  EXPECT_EQ(run_show(), 0);
  EXPECT_EQ(scene_calls, kFullSequence);
  EXPECT_EQ(modes_seen, std::vector<std::uint8_t>(7, pc::kModeGraphics320x200));
  ASSERT_EQ(observed.size(), 14u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(observed[2 * i], "+" + kFullSequence[i]);
    EXPECT_EQ(observed[2 * i + 1], "-" + kFullSequence[i]);
  }
  expect_text_state_restored();
}

TEST_F(RunShow, RetraceCounterCountsFramesWhileTheScenesRun) {
  // The opening starts between a callback and the retrace it precedes, so the first wait sees no
  // callback and every further wait exactly one.
  std::vector<std::uint32_t> counted;
  scene_action = [&](const std::string& name) {
    if (name != "opening") return;
    RetraceCounter = 0;
    for (int i = 0; i < 10; ++i) {
      wait_retrace();
      counted.push_back(RetraceCounter);
    }
  };
  run_show();
  EXPECT_EQ(counted, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(RunShow, EscapeHeldWhenTheOpeningEndsSkipsEveryLaterScene) {
  scene_action = [](const std::string&) { machine().key_event(pc::kScanEscape); };
  EXPECT_EQ(run_show(), 0);
  EXPECT_EQ(scene_calls, std::vector<std::string>{"opening"});
  expect_text_state_restored();
}

TEST_F(RunShow, EscapeDownAtTheStartStillRunsTheOpening) {
  pc_.key_event(pc::kScanEscape);
  EXPECT_EQ(run_show(), 0);
  EXPECT_EQ(scene_calls, std::vector<std::string>{"opening"});
  expect_text_state_restored();
}

TEST_F(RunShow, EachSceneChecksTheKeyboardAnew) {
  // Escape goes down as the opening ends and comes up between the second and third check (each
  // port read takes kPortAccessCost of virtual time).
  scene_action = [this](const std::string& name) {
    if (name != "opening") return;
    pc_.key_event(pc::kScanEscape);
    pc_.at(pc_.now() + pc::kPortAccessCost * 5 / 2,
           [this] { pc_.key_event(pc::kScanEscape | pc::kScanRelease); });
  };
  run_show();
  const std::vector<std::string> expected = {"opening", "haired_font", "circle_transition",
                                             "title_fire", "circle_transition"};
  EXPECT_EQ(scene_calls, expected);
}

// The show's module registers five samples; a device with four handles fails the relink. The
// kit's error exit ends the process: text mode first, then its message, status 1.
TEST_F(RunShow, AKitFailureEndsTheProcessThroughTheKitsErrorExit) {
  kit::Limits four_handles;
  four_handles.instrument_handles = 4;
  kit::set_limits(four_handles);
  kit::Setup setup;
  setup.scheduler = &pc_;
  setup.device = kit::DeviceKind::silent;
  setup.set_text_mode = [this] {
    pc_.bios_set_mode(pc::kModeText80x25);
    std::fputs("[text mode]", stderr);
  };
  kit::configure(setup);
  EXPECT_EXIT(run_show(), testing::ExitedWithCode(1),
              "^\\[text mode\\]Music kit error: Out of instrument handles\n$");
  kit::set_limits({});
}

TEST_F(RunShow, NoMemoryForTheLastAreaPrintsTheMessageAndTouchesNothingElse) {
  set_allocation_failure(5);
  testing::internal::CaptureStdout();
  const int status = run_show();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No hay memoria suficiente\n");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(scene_calls.empty());
  EXPECT_NE(DistortionMap, nullptr);  // the areas obtained before stay
  EXPECT_EQ(TextSave, nullptr);
  expect_text_state_restored();
  // The music kit never started: nothing counts frames.
  RetraceCounter = 0;
  pc_.delay_ms(100);
  EXPECT_EQ(RetraceCounter.load(), 0u);
}

}  // namespace
}  // namespace glimbor
