// The display-synchronised timer: the frame period and the callbacks around each retrace.
#include <gtest/gtest.h>

#include "tests/kit/fixtures.h"

namespace glimbor::testing {
namespace {

std::vector<kit::Nanos> pre_times, start_times, inside_times;
FakeClock* active_clock = nullptr;

TEST(FramePeriod, CountsTimerTicksBetweenTwoRetraces) {
  KitSession kit(kit::DeviceKind::silent);
  std::uint16_t period = 0;
  ASSERT_EQ(music_get_frame_period(&period), 0);
  // 800 x 449 dots at 25.175 MHz is 14.268 ms: 17024.5 counts of the 1.193182 MHz timer.
  EXPECT_EQ(period, 17024);
}

TEST(RetraceSync, CallbacksRunOncePerFrameAroundEachRetrace) {
  KitSession kit(kit::DeviceKind::capture);
  active_clock = &kit.clock;
  pre_times.clear();
  start_times.clear();
  inside_times.clear();
  kit.clock.run_until(5 * kMs);
  music_sync_to_retrace(
      17024, [] { pre_times.push_back(active_clock->now()); },
      [] { start_times.push_back(active_clock->now()); },
      [] { inside_times.push_back(active_clock->now()); });
  kit.clock.run_until(kSec);
  ASSERT_EQ(pre_times.size(), 70u);  // retraces 1 ... 70 start within the first second
  ASSERT_EQ(start_times.size(), 70u);
  ASSERT_EQ(inside_times.size(), 70u);
  for (std::size_t i = 0; i < pre_times.size(); ++i) {
    const kit::Nanos retrace = FakeClock::retrace_start(static_cast<kit::Nanos>(i) + 1);
    EXPECT_EQ(pre_times[i], retrace - 300'000) << i;
    EXPECT_EQ(start_times[i], retrace) << i;
    EXPECT_EQ(inside_times[i], retrace + 20'000) << i;
  }
}

TEST(RetraceSync, OnlyThePreRetraceCallbackAsTheShowUsesIt) {
  KitSession kit(kit::DeviceKind::silent);
  static int calls = 0;
  calls = 0;
  music_sync_to_retrace(
      17024, [] { ++calls; }, nullptr, nullptr);
  kit.clock.run_until(10 * kSec);
  EXPECT_EQ(calls, 700);  // 70.086 refreshes a second, the first retrace at 14.27 ms
  music_close();
  kit.clock.run_until(20 * kSec);
  EXPECT_EQ(calls, 700);  // closing the kit stops the timer
  EXPECT_EQ(kit.clock.pending_events(), 0u);
  music_init();
}

}  // namespace
}  // namespace glimbor::testing
