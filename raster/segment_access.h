// Wrapping access to a 64 KiB segment: runs of bytes that start at a 16-bit offset and continue
// past offset 0xFFFF carry on at offset 0, as 16-bit address arithmetic does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hal/hal.h"

namespace glimbor::segment {

inline constexpr std::uint32_t kBytes = 65536;

// 320 x y + x as a 16-bit offset.
inline std::uint16_t offset(int x, int y) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(y) * 320u +
                                    static_cast<std::uint32_t>(x));
}

// Hands a run of count bytes from offset at to part(offset, bytes before it, bytes) in at most two
// pieces: up to the segment's end, then on from offset 0.
template <typename Part>
void split(std::uint16_t at, std::uint32_t count, Part part) {
  const std::uint32_t first = std::min(count, kBytes - at);
  part(at, std::uint32_t{0}, first);
  if (count > first) part(std::uint16_t{0}, first, std::min(count - first, kBytes));
}

inline void fill(FrameBuffer& buf, std::uint16_t at, std::uint32_t count, std::uint8_t value) {
  const std::uint32_t first = std::min(count, kBytes - at);
  std::memset(buf.data() + at, value, first);
  if (count > first) std::memset(buf.data(), value, std::min(count - first, kBytes));
}

inline void write(FrameBuffer& buf, std::uint16_t at, const std::uint8_t* src,
                  std::uint32_t count) {
  const std::uint32_t first = std::min(count, kBytes - at);
  std::memcpy(buf.data() + at, src, first);
  if (count > first) std::memcpy(buf.data(), src + first, std::min(count - first, kBytes));
}

inline void read(std::uint8_t* dst, const FrameBuffer& buf, std::uint16_t at, std::uint32_t count) {
  const std::uint32_t first = std::min(count, kBytes - at);
  std::memcpy(dst, buf.data() + at, first);
  if (count > first) std::memcpy(dst + first, buf.data(), std::min(count - first, kBytes));
}

}  // namespace glimbor::segment
