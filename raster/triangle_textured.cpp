// Affine texture-mapped triangles: edges in 24.8 fixed point, texture steps within a row in 10.6
// fixed point, texels read from a 320-wide image through 16-bit offsets.
#include <algorithm>
#include <utility>

#include "raster/fixed_wrap.h"
#include "raster/raster.h"
#include "raster/row_kernels.h"
#include "raster/segment_access.h"
#include "raster/vertex_sort.h"

namespace glimbor {

namespace {

constexpr int kEdgeShift = 8;  // edge x, u and v carry 8 fraction bits
constexpr std::int32_t kEdgeOne = 1 << kEdgeShift;
constexpr int kTexelShift = 6;  // u and v within a row carry 6 fraction bits
constexpr int kTexelOne = 1 << kTexelShift;
constexpr int kRowEnd = 200;

struct MappedVertex {
  std::int32_t x;
  std::int16_t y;
  std::int32_t u;
  std::int32_t v;
};

struct EdgeSteps {
  std::int32_t x = 0;
  std::int32_t u = 0;
  std::int32_t v = 0;
};

std::int32_t step(std::int32_t from, std::int32_t to, int rows) {
  return wrap32::mul(wrap32::sub(to, from), kEdgeOne) / rows;
}

EdgeSteps edge_steps(const MappedVertex& from, const MappedVertex& to) {
  const int rows = to.y - from.y;
  if (rows == 0) return {};
  return {step(from.x, to.x, rows), step(from.u, to.u, rows), step(from.v, to.v, rows)};
}

// start + ((step x rows) >> 8), kept as its low 16 bits.
std::int16_t along(std::int32_t start, std::int32_t edge_step, int rows) {
  return static_cast<std::int16_t>(wrap32::add(start, wrap32::mul(edge_step, rows) >> kEdgeShift));
}

struct EdgePoint {
  std::int16_t x;
  std::int16_t u;
  std::int16_t v;
};

EdgePoint edge_point(const MappedVertex& from, const EdgeSteps& steps, int rows) {
  return {along(from.x, steps.x, rows), along(from.u, steps.u, rows), along(from.v, steps.v, rows)};
}

// (a - b) x 64 / n, all in 16 bits.
std::int16_t texel_step(std::int16_t to, std::int16_t from, std::int16_t n) {
  const auto scaled = static_cast<std::int16_t>(static_cast<std::int16_t>(to - from) * kTexelOne);
  return static_cast<std::int16_t>(scaled / n);
}

}  // namespace

void draw_textured_span(std::int16_t x_from, std::int16_t x_to, std::int16_t y, std::int16_t u_from,
                        std::int16_t v_from, std::int16_t u_to, std::int16_t v_to,
                        const FrameBuffer& texture, FrameBuffer& buf) {
  if (y < 0 || y >= kRowEnd) return;
  if (x_from > x_to) {
    std::swap(x_from, x_to);
    std::swap(u_from, u_to);
    std::swap(v_from, v_to);
  }
  const auto n = static_cast<std::int16_t>(x_to - x_from);
  if (n < 1) return;
  const std::uint16_t at = segment::offset(x_from, y);
  if (n == 1) {
    buf[at] = texture[segment::offset(u_from, v_from)];
    return;
  }
  const auto du = static_cast<std::uint16_t>(texel_step(u_to, u_from, n));
  const auto dv = static_cast<std::uint16_t>(texel_step(v_to, v_from, n));
  auto u = static_cast<std::uint16_t>(u_from * kTexelOne);
  auto v = static_cast<std::uint16_t>(v_from * kTexelOne);
  segment::split(at, static_cast<std::uint32_t>(n),
                 [&](std::uint16_t out_at, std::uint32_t done, std::uint32_t count) {
                   row_kernels::texel_run(buf.data() + out_at, texture.data(),
                                          static_cast<std::uint16_t>(u + done * du),
                                          static_cast<std::uint16_t>(v + done * dv), du, dv, count);
                 });
}

void fill_triangle_textured(std::int32_t xP, std::int32_t yP, std::int32_t xQ, std::int32_t yQ,
                            std::int32_t xR, std::int32_t yR, std::int32_t uP, std::int32_t vP,
                            std::int32_t uQ, std::int32_t vQ, std::int32_t uR, std::int32_t vR,
                            const FrameBuffer& texture, FrameBuffer& buf) {
  // Rows are 16-bit coordinates.
  MappedVertex t{xP, static_cast<std::int16_t>(yP), uP, vP};
  MappedVertex m{xQ, static_cast<std::int16_t>(yQ), uQ, vQ};
  MappedVertex b{xR, static_cast<std::int16_t>(yR), uR, vR};
  sort_by_row(t, m, b);
  const EdgeSteps s_tm = edge_steps(t, m);
  const EdgeSteps s_mb = edge_steps(m, b);
  const EdgeSteps s_tb = edge_steps(t, b);
  // Rows yT ... yB - 1, each computed afresh; rows the row routine refuses are skipped. The
  // long-edge end is handed over first.
  const int first = std::max<int>(t.y, 0);
  const int end = std::min<int>(b.y, kRowEnd);
  for (int y = first; y < end; ++y) {
    const EdgePoint l = edge_point(t, s_tb, y - t.y);
    const EdgePoint s = y < m.y ? edge_point(t, s_tm, y - t.y) : edge_point(m, s_mb, y - m.y);
    draw_textured_span(l.x, s.x, static_cast<std::int16_t>(y), l.u, l.v, s.u, s.v, texture, buf);
  }
}

}  // namespace glimbor
