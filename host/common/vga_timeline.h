// Frames and audio samples on the VGA's time line, in exact integers. Refresh k starts at
// k * kDotsPerRefresh dots of the 25.175 MHz clock; audio sample a (counted from power-on) at
// a / rate seconds. Nothing here rounds twice, so nothing drifts over a run.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace glimbor::host {

// The samples that start before refresh k does: floor(t(k) * rate).
constexpr std::int64_t samples_before_refresh(std::int64_t k, int rate) {
  const std::int64_t dots = k * pc::kDotsPerRefresh;
  return dots / pc::kDotClockHz * rate + dots % pc::kDotClockHz * rate / pc::kDotClockHz;
}

// The samples that start before time t (ns since power-on): floor(t * rate / 1e9).
constexpr std::int64_t samples_before(pc::Nanos t, int rate) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  return t / kSecond * rate + t % kSecond * rate / kSecond;
}

}  // namespace glimbor::host
