// The feedback passes' inner loop over destination pixels first ... end - 1: each receives the
// signed average of the source pixels at map[i] - distance and map[i] + distance (16-bit
// offsets into a 64 KiB segment). A portable form, and on x86 a form that handles sixteen
// pixels at a time wherever their sources lie within sixteen neighbouring bytes.
#pragma once

#include <cstdint>

namespace glimbor::warp_rows {

// The two bytes as signed values, added and halved toward minus infinity.
inline std::uint8_t average(std::uint8_t a, std::uint8_t b) {
  const int sum = static_cast<std::int8_t>(a) + static_cast<std::int8_t>(b);
  return static_cast<std::uint8_t>(sum >> 1);
}

void rows_portable(const std::uint8_t* src, std::uint8_t* dst, const std::uint16_t* map,
                   std::uint16_t first, std::uint16_t end, std::uint16_t distance);

#if defined(__x86_64__) || defined(__i386__)
#define GLIMBOR_WARP_ROWS_SSSE3 1
bool ssse3_available();
void rows_ssse3(const std::uint8_t* src, std::uint8_t* dst, const std::uint16_t* map,
                std::uint16_t first, std::uint16_t end, std::uint16_t distance);
#endif

inline void rows(const std::uint8_t* src, std::uint8_t* dst, const std::uint16_t* map,
                 std::uint16_t first, std::uint16_t end, std::uint16_t distance) {
#if defined(GLIMBOR_WARP_ROWS_SSSE3)
  if (ssse3_available()) {
    rows_ssse3(src, dst, map, first, end, distance);
    return;
  }
#endif
  rows_portable(src, dst, map, first, end, distance);
}

}  // namespace glimbor::warp_rows
