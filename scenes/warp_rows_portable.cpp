// The feedback passes' inner loop, one pixel at a time.
#include "scenes/warp_rows.h"

namespace glimbor::warp_rows {

void rows_portable(const std::uint8_t* src, std::uint8_t* dst, const std::uint16_t* map,
                   std::uint16_t first, std::uint16_t end, std::uint16_t distance) {
  for (std::uint16_t i = first; i < end; ++i) {
    const std::uint16_t s = map[i];
    dst[i] = average(src[static_cast<std::uint16_t>(s - distance)],
                     src[static_cast<std::uint16_t>(s + distance)]);
  }
}

}  // namespace glimbor::warp_rows
