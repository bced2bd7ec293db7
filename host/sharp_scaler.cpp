// Sharp scaling on the processor. Along each axis an output pixel samples the integer-upscaled
// frame linearly at its centre; it blends two frame pixels only where the sample falls across
// the edge between them, so most pixels are plain copies.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/host.h"

namespace glimbor::host {

namespace {
constexpr std::uint32_t kWeightOne = 256;

// Each of the four 8-bit channels of a and b, mixed with weight/256 of b.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = kWeightOne - weight;
  const std::uint32_t even = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8);
  const std::uint32_t odd = ((((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight));
  return (even & 0x00FF00FFu) | (odd & 0xFF00FF00u);
}
}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::taps(int size, int frame) {
  const int scale = integer_scale(size, frame);
  const int upscaled = frame * scale;
  std::vector<Tap> result(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) {
    // The centre of output pixel i in the upscaled picture's pixel coordinates.
    const double u = (i + 0.5) * upscaled / size - 0.5;
    int near = static_cast<int>(std::floor(u));
    double fraction = u - near;
    if (near < 0) {
      near = 0;
      fraction = 0;
    }
    if (near >= upscaled - 1) {
      near = upscaled - 1;
      fraction = 0;
    }
    const int first = near / scale;
    const int second = std::min(near + 1, upscaled - 1) / scale;
    const auto weight =
        first == second ? 0u : static_cast<std::uint32_t>(std::lround(fraction * kWeightOne));
    result[static_cast<std::size_t>(i)] = {static_cast<std::uint16_t>(first),
                                           static_cast<std::uint16_t>(second), weight};
  }
  return result;
}

void SharpScaler::configure(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  columns_ = taps(width_, kFrameWidth);
  rows_ = taps(height_, kFrameHeight);
  wide_.assign(static_cast<std::size_t>(width_) * kFrameHeight, 0);
}

void SharpScaler::scale(std::span<const std::uint32_t, kFramePixels> source, std::uint32_t* out,
                        std::size_t pitch) const {
  const auto width = static_cast<std::size_t>(width_);
  for (std::size_t y = 0; y < kFrameHeight; ++y) {
    const std::uint32_t* row = source.data() + y * kFrameWidth;
    std::uint32_t* wide = wide_.data() + y * width;
    for (std::size_t x = 0; x < width; ++x) {
      const Tap& t = columns_[x];
      wide[x] = t.weight == 0 ? row[t.first] : blend(row[t.first], row[t.second], t.weight);
    }
  }
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    const Tap& t = rows_[y];
    const std::uint32_t* a = wide_.data() + t.first * width;
    std::uint32_t* target = out + y * pitch;
    if (t.weight == 0) {
      std::memcpy(target, a, width * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* b = wide_.data() + t.second * width;
    for (std::size_t x = 0; x < width; ++x) target[x] = blend(a[x], b[x], t.weight);
  }
}

}  // namespace glimbor::host
