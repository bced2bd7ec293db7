// The per-frame feedback passes over the distortion map: BufferA -> BufferB, integers only.
#include <cstdint>
#include <cstring>

#include "scenes/scenes.h"
#include "scenes/warp_rows.h"

namespace glimbor {

namespace {

constexpr std::uint16_t kRowPixels = 320;
constexpr std::uint16_t kHalfRows = 100;
// Rows 10-99 are the only map entries the passes read.
constexpr std::uint16_t kFirstWarped = 3200;
constexpr std::uint16_t kEndWarped = 32000;
// The rotation lands 11 pixels short of the frame's last pixel.
constexpr std::uint16_t kRotationBase = 63988;
constexpr std::uint16_t kRotatedCount = 31992;
constexpr std::uint16_t kUnwrittenFirst = 63989;
constexpr std::uint16_t kUnwrittenCount = 8;
constexpr std::int16_t kBarWidth = 8;
constexpr std::int16_t kRightBarColumn = 312;
constexpr std::int16_t kFirstBarRow = 10;
constexpr std::int16_t kRows = 200;

}  // namespace

std::uint8_t average_pixels(std::uint8_t a, std::uint8_t b) {
  return warp_rows::average(a, b);
}

void apply_warp_mirrored() {
  FrameBuffer& dst = *BufferB;
  warp_rows::rows(BufferA->data(), dst.data(), DistortionMap, kFirstWarped, kEndWarped, 1);
  for (std::uint16_t j = 0; j < kHalfRows; ++j) {
    std::memcpy(dst.data() + kRowPixels * (2 * kHalfRows - 1 - j), dst.data() + kRowPixels * j,
                kRowPixels);
  }
}

void rotate_upper_half(FrameBuffer& buffer) {
  // Pixel 63988 - m receives pixel m, eight at a time: a byte-reversed word lands at the mirrored
  // place. Source and destination do not overlap.
  static_assert(kRotatedCount % 8 == 0);
  std::uint8_t* p = buffer.data();
  for (std::uint16_t m = 0; m < kRotatedCount; m += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + m, sizeof word);
    word = __builtin_bswap64(word);
    std::memcpy(p + (kRotationBase - 7 - m), &word, sizeof word);
  }
  // These eight have no source inside the frame; black continues the right-hand bar.
  std::memset(buffer.data() + kUnwrittenFirst, 0, kUnwrittenCount);
}

void apply_warp_rotated() {
  FrameBuffer& dst = *BufferB;
  warp_rows::rows(BufferA->data(), dst.data(), DistortionMap, kFirstWarped, kEndWarped,
                  2 * kRowPixels);
  rotate_upper_half(dst);
  for (std::int16_t row = kFirstBarRow; row < kRows; ++row) {
    draw_span(0, row, kBarWidth, 0, dst);
    draw_span(kRightBarColumn, row, kBarWidth, 0, dst);
  }
}

}  // namespace glimbor
