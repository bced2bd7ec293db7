// A seek's hand-over from the capture device to the output device, and pausing the output.
#include <gtest/gtest.h>

#include <thread>

#include "tests/kit/fixtures.h"

namespace glimbor::testing {
namespace {

constexpr std::size_t kPullFrames = 441;
constexpr kit::Nanos kSwitchAt = 1'500'000'000 + 7'000'000;  // inside a tick

// The audio of the song's first three seconds on the capture device alone.
std::vector<std::int16_t> whole_capture() {
  KitSession kit(kit::DeviceKind::capture);
  Playing song(stored_show_module());
  kit.clock.run_until(3 * kSec);
  kit.info();
  return kit.captured;
}

// The player goes on where the capture left it: what the output pulls after the switch is, bit
// for bit, the audio the capture would have delivered, and the row heard does not move.
TEST(HandOver, TheOutputGoesOnWithTheCapturesPlayer) {
  const std::vector<std::int16_t> whole = whole_capture();
  ManualOutput out;
  KitSession kit(kit::DeviceKind::capture, &out);
  Playing song(stored_show_module());
  kit.clock.run_until(kSwitchAt);
  const MusicInfo before = kit.info();
  ASSERT_EQ(kit::hand_over_to_output(), kit::DeviceKind::output);
  EXPECT_EQ(kit::active_device(), kit::DeviceKind::output);
  ASSERT_TRUE(out.pull);
  EXPECT_EQ(rows_from_start(kit.info()), rows_from_start(before));
  EXPECT_EQ(rows_from_start(before), 12);

  std::vector<std::int16_t> heard = kit.captured;
  ASSERT_EQ(heard.size() / 2, static_cast<std::size_t>(kSwitchAt * 44100 / kSec));
  std::vector<std::int16_t> buffer(2 * kPullFrames);
  while (heard.size() < whole.size()) {
    out.pull(buffer);
    heard.insert(heard.end(), buffer.begin(), buffer.end());
  }
  heard.resize(whole.size());
  EXPECT_EQ(heard, whole);
  // Pulling (about 1.5 s of audio in no time) moved the row heard on; the clock's events no
  // longer feed the capture.
  EXPECT_GE(rows_from_start(kit.info()), 24);
  const std::size_t captured = kit.captured.size();
  kit.clock.run_until(5 * kSec);
  kit.info();
  EXPECT_EQ(kit.captured.size(), captured);
  EXPECT_EQ(kit::hand_over_to_output(), kit::DeviceKind::output);  // once only
}

TEST(HandOver, WithoutASoundDeviceTheSilentDeviceGoesOn) {
  ManualOutput out;
  out.answers = false;
  KitSession kit(kit::DeviceKind::capture, &out);
  Playing song(stored_show_module());
  music_set_update_rate(15000);  // no effect while capturing; the silent device keeps to it
  kit.clock.run_until(kSec);
  EXPECT_EQ(rows_from_start(kit.info()), 8);
  EXPECT_EQ(kit::hand_over_to_output(), kit::DeviceKind::silent);
  EXPECT_EQ(kit::active_device(), kit::DeviceKind::silent);
  // 150 calls a second, a row every six: 25 rows a second from here.
  kit.clock.run_until(2 * kSec);
  EXPECT_NEAR(rows_from_start(kit.info()), 8 + 25, 1);
}

TEST(HandOver, OnlyFromTheCaptureDevice) {
  KitSession kit(kit::DeviceKind::silent);
  EXPECT_EQ(kit::hand_over_to_output(), kit::DeviceKind::silent);
}

// Paused, the output stops pulling and the row it reports stands still; on resume it goes on
// from there, not from the wall-clock time that passed.
TEST(PauseOutput, TheRowHeardStandsStill) {
  ManualOutput out;
  KitSession kit(kit::DeviceKind::output, &out);
  Playing song(stored_show_module());
  std::vector<std::int16_t> buffer(2 * kPullFrames);
  for (int i = 0; i < 100; ++i) out.pull(buffer);  // the last pull starts at 0.99 s
  EXPECT_EQ(rows_from_start(kit.info()), 8);       // row 8 lasts until 1.08 s
  kit::pause_output(true);
  EXPECT_TRUE(out.paused);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(rows_from_start(kit.info()), 8);
  kit::pause_output(false);
  EXPECT_FALSE(out.paused);
  EXPECT_EQ(rows_from_start(kit.info()), 8);
}

TEST(PauseOutput, NoEffectOnTheCaptureDevice) {
  KitSession kit(kit::DeviceKind::capture);
  Playing song(stored_show_module());
  kit::pause_output(true);
  kit.clock.run_until(kSec);
  kit.info();
  EXPECT_EQ(kit.captured.size(), std::size_t{2 * 44100});
  kit::pause_output(false);
}

}  // namespace
}  // namespace glimbor::testing
