// Rectangle moves between packed images (w x h bytes, row after row) and 320-wide frame buffers.
// A packed image shorter than w x h is used as far as it reaches: the rows are walked in order
// and the operation stops at the first byte the span does not hold. Sizes below 1 draw nothing.
#include <algorithm>

#include "raster/raster.h"
#include "raster/row_kernels.h"
#include "raster/segment_access.h"

namespace glimbor {

namespace {

constexpr int kFrameBytes = 64000;

// The bytes of packed row r that the span holds (0 once the span is used up).
std::size_t row_bytes(std::size_t packed_size, int w, int r) {
  const std::size_t start = static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
  if (start >= packed_size) return 0;
  return std::min(packed_size - start, static_cast<std::size_t>(w));
}

// Stores paint(source byte, destination byte) along a row of n bytes from offset at; a row that
// runs past the segment's end goes on at offset 0. Written without branches per pixel so that
// glyph edges cost no mispredictions.
template <typename Paint>
void paint_row(FrameBuffer& dst, std::uint16_t at, const std::uint8_t* src, std::size_t n,
               Paint paint) {
  const std::size_t first = std::min<std::size_t>(n, segment::kBytes - at);
  std::uint8_t* out = dst.data() + at;
  for (std::size_t i = 0; i < first; ++i) out[i] = paint(src[i], out[i]);
  for (std::size_t i = first; i < n; ++i) dst[i - first] = paint(src[i], dst[i - first]);
}

}  // namespace

void blit_rect(std::span<const std::uint8_t> src, std::int16_t x, std::int16_t y, std::int16_t w,
               std::int16_t h, FrameBuffer& dst) {
  for (int r = 0; r < h && w > 0; ++r) {
    const std::size_t n = row_bytes(src.size(), w, r);
    if (n == 0) return;
    segment::write(dst, segment::offset(x, y + r), src.data() + r * w,
                   static_cast<std::uint32_t>(n));
  }
}

void blit_rect_keyed(std::span<const std::uint8_t> src, std::int16_t x, std::int16_t y,
                     std::int16_t w, std::int16_t h, FrameBuffer& dst, std::uint8_t key) {
  for (int r = 0; r < h && w > 0; ++r) {
    const std::size_t n = row_bytes(src.size(), w, r);
    if (n == 0) return;
    paint_row(dst, segment::offset(x, y + r), src.data() + r * w, n,
              [key](std::uint8_t s, std::uint8_t d) { return s != key ? s : d; });
  }
}

void grab_rect(std::span<std::uint8_t> dst, std::int16_t x, std::int16_t y, std::int16_t w,
               std::int16_t h, const FrameBuffer& src) {
  for (int r = 0; r < h && w > 0; ++r) {
    const std::size_t n = row_bytes(dst.size(), w, r);
    if (n == 0) return;
    segment::read(dst.data() + r * w, src, segment::offset(x, y + r),
                  static_cast<std::uint32_t>(n));
  }
}

void blit_mask_colour(std::span<const std::uint8_t> src, std::int16_t x, std::int16_t y,
                      std::int16_t w, std::int16_t h, FrameBuffer& dst, std::uint8_t colour,
                      std::uint8_t key) {
  if (w <= 0 || h <= 0 || y + h <= 0) return;
  // Rows above the frame are skipped.
  const int skipped = y < 0 ? -y : 0;
  for (int r = skipped; r < h; ++r) {
    const int row = y + r;
    // Rows whose last pixel would lie past the frame end the operation.
    if (320 * row + x + w - 1 >= kFrameBytes) return;
    const std::size_t n = row_bytes(src.size(), w, r);
    if (n == 0) return;
    const std::uint8_t* from = src.data() + r * w;
    segment::split(segment::offset(x, row), static_cast<std::uint32_t>(n),
                   [&](std::uint16_t at, std::uint32_t done, std::uint32_t count) {
                     row_kernels::mask_row(dst.data() + at, from + done, count, colour, key);
                   });
  }
}

}  // namespace glimbor
