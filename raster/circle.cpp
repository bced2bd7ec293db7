// Filled discs from the integer sine tables, without floating point or division.
#include "raster/raster.h"

namespace glimbor {

namespace {

constexpr int kFirstAngle = 181;
constexpr int kLastAngle = 349;
constexpr int kTableShift = 8;  // the tables hold 256 x sin / cos

// (table value x r) as a 16-bit product, shifted arithmetically.
std::int16_t scaled(std::int16_t table_value, std::int16_t r) {
  const auto product = static_cast<std::int16_t>(table_value * r);
  return static_cast<std::int16_t>(product >> kTableShift);
}

}  // namespace

void fill_circle(std::int16_t cx, std::int16_t cy, std::int16_t r, std::int16_t colour,
                 FrameBuffer& buf) {
  std::int16_t previous_row = 0;
  for (int i = kFirstAngle; i <= kLastAngle; ++i) {
    const auto left = static_cast<std::int16_t>(cx + scaled(IntSin[i], r));
    const auto right = static_cast<std::int16_t>(cx + scaled(IntSin[i - 180], r));
    // The vertical term is taken one degree further on than the horizontal ones.
    const auto row = static_cast<std::int16_t>(cy + scaled(IntCos[i + 1], r));
    if (i == kFirstAngle || row != previous_row) {
      const auto length = static_cast<std::int16_t>(right - left);
      draw_span(left, row, length, colour, buf);
      // The second span closes the rows a one-degree step skips.
      draw_span(left, static_cast<std::int16_t>(row + 1), length, colour, buf);
    }
    previous_row = row;
  }
}

}  // namespace glimbor
