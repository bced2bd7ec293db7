// The C runtime's pseudo-random generator; the show never seeds it.
#include "hal/hal.h"

namespace glimbor {

namespace {

constexpr std::uint32_t kMultiplier = 1103515245;
constexpr std::uint32_t kIncrement = 12345;
constexpr int kResultShift = 16;
constexpr std::uint32_t kResultMask = 0x7FFF;
constexpr std::uint32_t kInitialState = 1;

std::uint32_t state = kInitialState;

}  // namespace

int runtime_rand() {
  state = state * kMultiplier + kIncrement;
  return static_cast<int>((state >> kResultShift) & kResultMask);
}

void reset_runtime_rand() {
  state = kInitialState;
}

}  // namespace glimbor
