// Whole-block copies and fills, single pixels, and horizontal spans of one colour or of a falling
// colour ramp.
#include <cstring>

#include "raster/raster.h"
#include "raster/row_kernels.h"
#include "raster/segment_access.h"

namespace glimbor {

namespace {

constexpr int kColumns = 320;
constexpr int kRows = 200;

// The first column and the pixel count a span of this length covers: a negative length covers the
// |length| pixels ending just left of x.
struct Extent {
  int first;
  int count;
};

Extent span_extent(std::int16_t x, std::int16_t length) {
  if (length < 0) return {x + length, -length};
  return {x, length};
}

}  // namespace

std::int16_t abs_value(std::int16_t v) {
  return v >= 0 ? v : static_cast<std::int16_t>(-static_cast<std::uint16_t>(v));
}

// Whole 16-bit words only: an odd last byte stays behind, as the original's word moves left it.
// Overlapping areas (no caller has them) are moved as a whole.
void copy_block(std::uint8_t* dst, const std::uint8_t* src, std::uint16_t count) {
  std::memmove(dst, src, count & ~std::size_t{1});
}

void fill_block(std::uint8_t* dst, std::uint8_t value, std::uint16_t count) {
  std::memset(dst, value, count);
}

void put_pixel(std::int16_t x, std::int16_t y, std::int16_t colour, FrameBuffer& buf) {
  buf[segment::offset(x, y)] = static_cast<std::uint8_t>(colour);
}

std::uint16_t get_pixel(std::int16_t x, std::int16_t y, const FrameBuffer& buf) {
  return buf[segment::offset(x, y)];
}

void draw_span(std::int16_t x, std::int16_t y, std::int16_t length, std::int32_t colour,
               FrameBuffer& buf) {
  const Extent e = span_extent(x, length);
  segment::fill(buf, segment::offset(e.first, y), static_cast<std::uint32_t>(e.count),
                static_cast<std::uint8_t>(colour));
}

void draw_span_clipped(std::int16_t x, std::int16_t y, std::int16_t length, std::int32_t colour,
                       FrameBuffer& buf) {
  Extent e = span_extent(x, length);
  if (e.first < 0) {
    e.count += e.first;
    e.first = 0;
  }
  // Row 0 is refused along with the rows below the frame.
  if (e.count <= 0 || y <= 0 || y >= kRows || e.first >= kColumns) return;
  e.count = std::min(e.count, kColumns - e.first);
  segment::fill(buf, segment::offset(e.first, y), static_cast<std::uint32_t>(e.count),
                static_cast<std::uint8_t>(colour));
}

void draw_ramp_span(std::int16_t x, std::int16_t y, std::int16_t length, std::int32_t colour,
                    FrameBuffer& buf) {
  const Extent e = span_extent(x, length);
  const auto value = static_cast<std::uint8_t>(colour);
  segment::split(segment::offset(e.first, y), static_cast<std::uint32_t>(e.count),
                 [&](std::uint16_t at, std::uint32_t done, std::uint32_t count) {
                   row_kernels::falling_ramp(buf.data() + at,
                                             static_cast<std::uint8_t>(value - done), count);
                 });
}

// A size of 0 or less draws nothing: the end row y + size could wrap past 32767 and run the loop
// over the whole segment.
void fill_square(std::int16_t x, std::int16_t y, std::int16_t size, std::int16_t colour,
                 FrameBuffer& buf) {
  if (size <= 0) return;
  const auto end = static_cast<std::int16_t>(y + size);
  for (std::int16_t row = y; row < end; ++row) draw_span(x, row, size, colour, buf);
}

void fill_square_clipped(std::int16_t x, std::int16_t y, std::int16_t size, std::int16_t colour,
                         FrameBuffer& buf) {
  if (size <= 0) return;
  const auto end = static_cast<std::int16_t>(y + size);
  for (std::int16_t row = y; row < end; ++row) draw_span_clipped(x, row, size, colour, buf);
}

}  // namespace glimbor
