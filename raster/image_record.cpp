// draw_image_record: a block of 16-bit pixel values (low byte the palette index) drawn column by
// column, with no transparency and no clipping.
#include "raster/raster.h"

namespace glimbor {

namespace {

constexpr std::size_t kWidthLowAt = 4;
constexpr std::size_t kWidthHighAt = 6;
constexpr std::size_t kHeightAt = 8;
constexpr std::size_t kPixelsAt = 1600;

std::int16_t field(std::span<const std::uint8_t> block, std::size_t at) {
  return static_cast<std::int16_t>(block[at] | (block[at + 1] << 8));
}

}  // namespace

// Pixels the block does not hold are not drawn.
void draw_image_record(std::span<const std::uint8_t> image, std::int16_t x, std::int16_t y,
                       FrameBuffer& buf) {
  if (image.size() < kHeightAt + 2) return;
  const int width = field(image, kWidthLowAt) + 256 * field(image, kWidthHighAt);
  const int height = field(image, kHeightAt);
  const std::size_t held = image.size() > kPixelsAt ? (image.size() - kPixelsAt) / 2 : 0;
  for (int i = 0; i < width && static_cast<std::size_t>(i) < held; ++i) {
    for (int j = 0; j < height; ++j) {
      const std::size_t index = static_cast<std::size_t>(j) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(i);
      if (index >= held) break;
      put_pixel(static_cast<std::int16_t>(x + i), static_cast<std::int16_t>(y + j),
                image[kPixelsAt + 2 * index], buf);
    }
  }
}

}  // namespace glimbor
