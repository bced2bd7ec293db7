#include "host/common/sound_clock.h"

#include <algorithm>

#include "kit/kit.h"

namespace glimbor::host {

namespace {
// Further behind than this, the clock waits for the sound at once.
constexpr pc::Nanos kHoldAbove = 5'000'000;
// Nearer, the clock closes the gap at this share of it a second: a gap of 1 ms runs the clock
// 1000 parts per million slow, which no picture shows.
constexpr pc::Nanos kCloseIn = 1'000'000'000;
constexpr pc::Nanos kPpm = 1'000'000;
// At most half a percent either way: 5 ms closed a second.
constexpr pc::Nanos kMaxRatePpm = 5'000;
}  // namespace

void keep_clock_with_sound(pc::Machine& machine, pc::Nanos picture_delay) {
  const std::optional<pc::Nanos> lag = kit::sound_lag(picture_delay);
  if (!lag) {
    machine.set_clock_rate(0);
    return;
  }
  if (*lag > kHoldAbove) {
    machine.set_clock_rate(0);
    machine.hold_clock(*lag);
    return;
  }
  const pc::Nanos ppm = std::clamp(-*lag * kPpm / kCloseIn, -kMaxRatePpm, kMaxRatePpm);
  machine.set_clock_rate(static_cast<std::int32_t>(ppm));
}

}  // namespace glimbor::host
