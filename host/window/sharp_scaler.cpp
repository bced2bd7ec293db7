// Sharp scaling on the processor. Along each axis an output pixel samples the integer-upscaled
// frame linearly at its centre; it blends two frame pixels only where the sample falls across
// the edge between them, so most pixels are plain copies.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "host/window/sharp_scaler.h"

#include "host/common/frame_geometry.h"

namespace glimbor::host {

namespace {
constexpr std::uint32_t kWeightOne = 256;
constexpr std::uint32_t kHalves = 0x00800080;

// Each of the four 8-bit channels of a and b, mixed with weight/256 of b.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = kWeightOne - weight;
  // Two channels per 32-bit product, 16 bits apart; adding a half rounds to nearest.
  const std::uint32_t even = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + kHalves) >> 8;
  const std::uint32_t odd =
      ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + kHalves;
  return (even & 0x00FF00FFu) | (odd & 0xFF00FF00u);
}

constexpr int kMaxReplicate = 6;

// Each of the frame's 320 pixels n times: the horizontal pass at whole multiples of the width.
template <int n, class Pixel>
void replicate(const Pixel& pixel, std::uint32_t* __restrict out) {
  for (int x = 0; x < kFrameWidth; ++x) {
    const std::uint32_t p = pixel(x);
    for (int i = 0; i < n; ++i) out[x * n + i] = p;
  }
}

// blend() over a row, a byte at a time in 16-bit arithmetic (255 x 256 + 128 still fits), which
// the compiler turns into 16-bit vector multiplies, eight channels each.
void blend_row(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out,
               std::size_t count, std::uint32_t weight) {
  const auto* __restrict pa = reinterpret_cast<const std::uint8_t*>(a);
  const auto* __restrict pb = reinterpret_cast<const std::uint8_t*>(b);
  auto* __restrict po = reinterpret_cast<std::uint8_t*>(out);
  const auto second = static_cast<std::uint16_t>(weight);
  const auto first = static_cast<std::uint16_t>(kWeightOne - weight);
  for (std::size_t i = 0; i < count * sizeof(std::uint32_t); ++i) {
    const auto mixed = static_cast<std::uint16_t>(pa[i] * first + pb[i] * second + kWeightOne / 2);
    po[i] = static_cast<std::uint8_t>(mixed >> 8);
  }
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
  rows_ = taps(height_, kFrameHeight);
  // Across a row, consecutive copies of one frame pixel become one run.
  runs_.clear();
  for (const Tap& c : taps(width_, kFrameWidth)) {
    if (c.weight == 0 && !runs_.empty() && runs_.back().weight == 0 &&
        runs_.back().first == c.first) {
      ++runs_.back().count;
    } else {
      runs_.push_back({c.first, 1, c.weight});
    }
  }
  wide_.assign(static_cast<std::size_t>(width_) * 2, 0);
}

void SharpScaler::scale(std::span<const std::uint32_t, kFramePixels> source, std::uint32_t* out,
                        std::size_t pitch) const {
  std::array<bool, kFrameHeight> all;
  all.fill(true);
  std::vector<OutputRows> written;
  scale(
      [&](int y) {
        return SourceRow{source.data() + static_cast<std::size_t>(y) * kFrameWidth, nullptr,
                         nullptr};
      },
      all, out, pitch, written);
}

// One frame row scaled across; pixel(x) gives its pixel x.
template <class Pixel>
void SharpScaler::across(const Pixel& pixel, std::uint32_t* out) const {
  const auto width = static_cast<std::size_t>(width_);
  if (width % kFrameWidth == 0) {
    switch (width / kFrameWidth) {
      case 1:
        return replicate<1>(pixel, out);
      case 2:
        return replicate<2>(pixel, out);
      case 3:
        return replicate<3>(pixel, out);
      case 4:
        return replicate<4>(pixel, out);
      case 5:
        return replicate<5>(pixel, out);
      case kMaxReplicate:
        return replicate<kMaxReplicate>(pixel, out);
      default:
        break;
    }
  }
  for (const Run& run : runs_) {
    if (run.weight == 0) {
      const std::uint32_t p = pixel(run.first);
      for (std::uint16_t i = 0; i < run.count; ++i) *out++ = p;
    } else {
      *out++ = blend(pixel(run.first), pixel(run.first + 1), run.weight);
    }
  }
}

void SharpScaler::scale(const RowSource& row, std::span<const bool, kFrameHeight> changed,
                        std::uint32_t* out, std::size_t pitch,
                        std::vector<OutputRows>& written) const {
  written.clear();
  const auto width = static_cast<std::size_t>(width_);
  // Frame rows scaled across, made as the output rows come to need them: rows only ever ask
  // for the row they lie on and the next, so two are kept.
  const auto wide = [&](int y) { return wide_.data() + static_cast<std::size_t>(y & 1) * width; };
  std::array<int, 2> held = {-1, -1};
  const auto make = [&](int y) {
    if (held[static_cast<std::size_t>(y & 1)] == y) return;
    held[static_cast<std::size_t>(y & 1)] = y;
    const SourceRow source = row(y);
    // Indices go through the colour table as they are read: no separate mapping pass.
    if (source.indices != nullptr) {
      const std::uint8_t* __restrict indices = source.indices;
      const std::uint32_t* __restrict colours = source.colours;
      across([=](int x) { return colours[indices[x]]; }, wide(y));
    } else {
      const std::uint32_t* __restrict pixels = source.pixels;
      across([=](int x) { return pixels[x]; }, wide(y));
    }
  };
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    const Tap& t = rows_[y];
    if (!changed[t.first] && !changed[t.second]) continue;
    make(t.first);
    std::uint32_t* target = out + y * pitch;
    if (t.weight == 0) {
      std::memcpy(target, wide(t.first), width * sizeof(std::uint32_t));
    } else {
      make(t.second);
      blend_row(wide(t.first), wide(t.second), target, width, t.weight);
    }
    const int at = static_cast<int>(y);
    if (!written.empty() && written.back().end == at) {
      ++written.back().end;
    } else {
      written.push_back({at, at + 1});
    }
  }
}

}  // namespace glimbor::host
