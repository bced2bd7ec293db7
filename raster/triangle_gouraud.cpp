// Gouraud-shaded triangles: edges in 25.7 fixed point, colour within a row in 8.8 fixed point.
#include <algorithm>
#include <array>

#include "raster/fixed_wrap.h"
#include "raster/raster.h"
#include "raster/segment_access.h"
#include "raster/vertex_sort.h"

namespace glimbor {

namespace {

constexpr int kEdgeShift = 7;  // edge x and colour carry 7 fraction bits
constexpr std::int32_t kEdgeOne = 1 << kEdgeShift;
constexpr int kSpanShift = 8;  // the row colour carries 8 fraction bits
constexpr int kFirstRow = 1;   // row 0 is refused
constexpr int kRowEnd = 200;

struct ShadedVertex {
  std::int32_t x;
  std::int16_t y;
  std::int32_t c;
};

struct EdgeSteps {
  std::int32_t x = 0;
  std::int32_t c = 0;
};

EdgeSteps edge_steps(const ShadedVertex& from, const ShadedVertex& to) {
  const int rows = to.y - from.y;
  if (rows == 0) return {};
  return {wrap32::mul(wrap32::sub(to.x, from.x), kEdgeOne) / rows,
          wrap32::mul(wrap32::sub(to.c, from.c), kEdgeOne) / rows};
}

struct EdgePoint {
  std::int16_t x;
  std::int16_t c;
};

EdgePoint edge_point(const ShadedVertex& from, const EdgeSteps& steps, int rows) {
  const std::int32_t x = wrap32::add(wrap32::mul(from.x, kEdgeOne), wrap32::mul(steps.x, rows));
  const std::int32_t c = wrap32::add(wrap32::mul(from.c, kEdgeOne), wrap32::mul(steps.c, rows));
  return {static_cast<std::int16_t>(x >> kEdgeShift), static_cast<std::int16_t>(c >> kEdgeShift)};
}

}  // namespace

void draw_gouraud_span(std::int16_t x_from, std::int16_t col_from, std::int16_t x_to,
                       std::int16_t col_to, std::int16_t y, FrameBuffer& buf) {
  if (y < kFirstRow || y >= kRowEnd || x_from == x_to) return;
  // The step is taken before the ends are put in order, so it already runs left to right.
  const auto step =
      static_cast<std::uint16_t>(((col_to - col_from) * (1 << kSpanShift)) / (x_to - x_from));
  std::int16_t x_left = x_from;
  std::int16_t col_left = col_from;
  if (x_to < x_from) {
    x_left = x_to;
    col_left = col_to;
  }
  const int n = x_to > x_from ? x_to - x_from : x_from - x_to;
  auto colour = static_cast<std::uint16_t>(col_left << kSpanShift);
  std::uint16_t at = segment::offset(x_left, y);
  // The accumulator advances before each pixel: the left end's own colour is never written.
  // Pixels are worked out a block at a time from the block's starting value, so that the lanes
  // run in parallel; the 16-bit wrap is the same as stepping one by one.
  constexpr int kBlock = 32;
  std::array<std::uint8_t, kBlock> block;
  for (int k = 0; k < n; k += kBlock) {
    const int count = std::min(kBlock, n - k);
    for (int j = 0; j < kBlock; ++j) {
      block[j] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(colour + (j + 1) * step) >>
                                           kSpanShift);
    }
    segment::write(buf, at, block.data(), static_cast<std::uint32_t>(count));
    at = static_cast<std::uint16_t>(at + kBlock);
    colour = static_cast<std::uint16_t>(colour + kBlock * step);
  }
}

void fill_triangle_gouraud(std::int32_t xP, std::int32_t yP, std::int32_t cP, std::int32_t xQ,
                           std::int32_t yQ, std::int32_t cQ, std::int32_t xR, std::int32_t yR,
                           std::int32_t cR, FrameBuffer& buf) {
  // Rows are 16-bit coordinates.
  ShadedVertex t{xP, static_cast<std::int16_t>(yP), cP};
  ShadedVertex m{xQ, static_cast<std::int16_t>(yQ), cQ};
  ShadedVertex b{xR, static_cast<std::int16_t>(yR), cR};
  sort_by_row(t, m, b);
  const EdgeSteps s_tm = edge_steps(t, m);
  const EdgeSteps s_mb = edge_steps(m, b);
  const EdgeSteps s_tb = edge_steps(t, b);
  // Rows yT ... yB - 1, each computed afresh; rows the row routine refuses are skipped. The
  // middle row already belongs to the edge M-B.
  const int first = std::max<int>(t.y, kFirstRow);
  const int end = std::min<int>(b.y, kRowEnd);
  for (int y = first; y < end; ++y) {
    const EdgePoint s = y < m.y ? edge_point(t, s_tm, y - t.y) : edge_point(m, s_mb, y - m.y);
    const EdgePoint l = edge_point(t, s_tb, y - t.y);
    draw_gouraud_span(s.x, s.c, l.x, l.c, static_cast<std::int16_t>(y), buf);
  }
}

}  // namespace glimbor
