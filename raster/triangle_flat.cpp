// Flat-shaded triangles with floating-point edges, drawn row by row with draw_span.
#include <cmath>

#include "raster/raster.h"
#include "raster/vertex_sort.h"

namespace glimbor {

namespace {

struct FlatVertex {
  float x;
  std::int16_t y;
};

float edge_slope(const FlatVertex& from, const FlatVertex& to) {
  if (from.y == to.y) return 0.0f;
  return static_cast<float>((static_cast<double>(to.x) - from.x) / (to.y - from.y));
}

// trunc(trunc(start x) + rows x slope), the sum held without intermediate rounding.
std::int16_t edge_x(const FlatVertex& from, int rows, float slope) {
  const double x = std::trunc(static_cast<double>(from.x)) + rows * static_cast<double>(slope);
  return static_cast<std::int16_t>(static_cast<std::int64_t>(std::trunc(x)));
}

}  // namespace

void fill_triangle_flat(float xP, std::int16_t yP, float xQ, std::int16_t yQ, float xR,
                        std::int16_t yR, std::int16_t colour, FrameBuffer& buf) {
  FlatVertex t{xP, yP};
  FlatVertex m{xQ, yQ};
  FlatVertex b{xR, yR};
  sort_by_row(t, m, b);
  const float s_tm = edge_slope(t, m);
  const float s_mb = edge_slope(m, b);
  const float s_tb = edge_slope(t, b);
  // Rows yT ... yB inclusive; the middle row still belongs to the edge T-M.
  for (int y = t.y; y <= b.y; ++y) {
    const std::int16_t xs = y <= m.y ? edge_x(t, y - t.y, s_tm) : edge_x(m, y - m.y, s_mb);
    const std::int16_t xl = edge_x(t, y - t.y, s_tb);
    draw_span(xs, static_cast<std::int16_t>(y), static_cast<std::int16_t>(xl - xs), colour, buf);
  }
}

}  // namespace glimbor
