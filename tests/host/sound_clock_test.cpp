// The live show's clock kept with the sound: held while the sound is well behind, run faster
// (at most half a percent) while it is ahead. Checked on the clock's mapping to the steady
// clock, which does not depend on how fast the test runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/common/received_frames.h"
#include "host/common/sound_clock.h"
#include "tests/kit/fixtures.h"

namespace glimbor::host {
namespace {

using testing::kMs;
using testing::kSec;

struct Live {
  explicit Live(pc::Nanos latency) : machine(pc::TimeKind::real) {
    out.delay = latency;
    kit::Setup setup;
    setup.scheduler = &machine;
    setup.device = kit::DeviceKind::output;
    setup.output = &out;
    kit::configure(setup);
    music_set_defaults();
    music_init();
  }
  ~Live() { music_close(); }
  Live(const Live&) = delete;
  Live& operator=(const Live&) = delete;

  pc::Machine machine;
  testing::ManualOutput out;
};

// Heard a second after it is pulled: the clock waits that second for it.
TEST(SoundClock, HoldsTheClockWhileTheSoundIsBehind) {
  Live live(1 * kSec);
  testing::Playing song(testing::stored_show_module());
  std::vector<std::int16_t> buffer(2 * 441);
  live.out.pull(buffer);
  keep_clock_with_sound(live.machine, 0);
  const pc::Nanos held = live.machine.now();
  EXPECT_EQ(live.machine.now(), held);
  EXPECT_LE(std::abs(live.machine.steady_time_of(held) - steady_now() - 1 * kSec), 200 * kMs);
}

// Half a second pulled and heard at once, ahead of the clock: it runs faster, at the most.
TEST(SoundClock, RunsTheClockFasterWhileTheSoundIsAhead) {
  Live live(0);
  testing::Playing song(testing::stored_show_module());
  std::vector<std::int16_t> buffer(2 * 441);
  for (int i = 0; i < 50; ++i) live.out.pull(buffer);
  keep_clock_with_sound(live.machine, 0);
  const pc::Nanos t = live.machine.now();
  EXPECT_LE(std::abs(live.machine.steady_time_of(t + kSec) - live.machine.steady_time_of(t) -
                     995'024'876),
            1);
}

// Nothing pulled yet, or paused: the clock keeps the steady clock's pace.
TEST(SoundClock, LeavesTheClockAloneWithoutASoundToFollow) {
  Live live(0);
  testing::Playing song(testing::stored_show_module());
  keep_clock_with_sound(live.machine, 0);
  const pc::Nanos t = live.machine.now();
  EXPECT_EQ(live.machine.steady_time_of(t + kSec) - live.machine.steady_time_of(t), kSec);
}

}  // namespace
}  // namespace glimbor::host
