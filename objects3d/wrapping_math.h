// Integer arithmetic as the original 32-bit code did it: two's-complement wrap on overflow, and
// float-to-integer conversion that truncates toward zero.
#pragma once

#include <cstdint>

namespace glimbor::wrapping {

inline std::int32_t mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Truncation toward zero; a value outside the 32-bit range (or NaN) gives 0x80000000, the
// processor's "integer indefinite", instead of undefined behaviour.
inline std::int32_t truncate(double v) {
  constexpr double kLimit = 2147483648.0;  // 2^31
  if (!(v > -kLimit - 1.0 && v < kLimit)) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace glimbor::wrapping
