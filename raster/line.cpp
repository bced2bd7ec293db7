// One-pixel lines stepped along the longer axis with a single-precision slope.
#include <cmath>
#include <utility>

#include "raster/raster.h"

namespace glimbor {

namespace {

// The minor coordinate at a distance along the major axis: the slope is held as a single, the
// position is evaluated without further rounding and truncated toward zero.
std::int16_t minor_at(std::int16_t start, int distance, float slope) {
  const double position = static_cast<double>(start) + distance * static_cast<double>(slope);
  return static_cast<std::int16_t>(static_cast<std::int64_t>(std::trunc(position)));
}

// A major difference of 0 only occurs when the other difference is -32768 (whose absolute
// value stays negative): the degenerate slope is 0, as for a line with no minor difference.
float slope_of(std::int16_t minor_delta, std::int16_t major_delta) {
  if (minor_delta == 0 || major_delta == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(minor_delta) / major_delta);
}

}  // namespace

void draw_line(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
               std::int16_t colour, FrameBuffer& buf) {
  const std::int16_t dx = abs_value(static_cast<std::int16_t>(x1 - x0));
  const std::int16_t dy = abs_value(static_cast<std::int16_t>(y1 - y0));
  if (dx < dy) {
    if (y1 < y0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const float s =
        slope_of(static_cast<std::int16_t>(x1 - x0), static_cast<std::int16_t>(y1 - y0));
    for (int y = y0; y <= y1; ++y) {
      put_pixel(minor_at(x0, y - y0, s), static_cast<std::int16_t>(y), colour, buf);
    }
  } else {
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const float s =
        slope_of(static_cast<std::int16_t>(y1 - y0), static_cast<std::int16_t>(x1 - x0));
    for (int x = x0; x <= x1; ++x) {
      put_pixel(static_cast<std::int16_t>(x), minor_at(y0, x - x0, s), colour, buf);
    }
  }
}

}  // namespace glimbor
