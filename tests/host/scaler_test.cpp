/*
 * Checks SharpScaler against two references, using a noise frame: a slow floating-point
 * calculation at four output sizes, and a plain pixel lookup at a whole multiple. Both tests scale
 * through one helper, which pads each row by five pixels and checks that the padding is untouched.
 * The padded buffer is returned as it is, so callers must index it with width + 5, not width.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "host/common/frame_geometry.h"
#include "host/window/sharp_scaler.h"

namespace glimbor::host {
namespace {

std::vector<std::uint32_t> random_frame() {
  // The fixed seed gives the same frame on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::uint32_t> frame(kFramePixels);
  for (auto& p : frame) p = static_cast<std::uint32_t>(random());
  return frame;
}

std::vector<std::uint32_t> scale(const std::vector<std::uint32_t>& frame, int width, int height) {
  SharpScaler scaler;
  scaler.configure(width, height);
  const std::size_t pitch = static_cast<std::size_t>(width) + 5;  // rows need not be packed
  std::vector<std::uint32_t> out(pitch * static_cast<std::size_t>(height), 0xDEADBEEF);
  scaler.scale(std::span<const std::uint32_t, kFramePixels>(frame.data(), kFramePixels), out.data(),
               pitch);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    for (std::size_t x = static_cast<std::size_t>(width); x < pitch; ++x) {
      EXPECT_EQ(out[y * pitch + x], 0xDEADBEEFu) << "wrote past the row";
    }
  }
  return out;
}

// The picture made the long way: the frame upscaled by whole numbers (nearest), then sampled
// linearly at each output pixel's centre.
double reference_channel(const std::vector<std::uint32_t>& frame, int width, int height, int x,
                         int y, int shift) {
  const int kx = integer_scale(width, kFrameWidth);
  const int ky = integer_scale(height, kFrameHeight);
  const int uw = kFrameWidth * kx;
  const int uh = kFrameHeight * ky;
  const auto upscaled = [&](int ux, int uy) {
    // At the last column or row the caller asks for one pixel beyond; clamping repeats the edge
    // instead of reading the next row or past the frame.
    ux = std::clamp(ux, 0, uw - 1);
    uy = std::clamp(uy, 0, uh - 1);
    return static_cast<double>((frame[(uy / ky) * kFrameWidth + ux / kx] >> shift) & 0xFF);
  };
  // Centres are mapped to centres, hence the two halves. With uw 960 and width 1000, x = 0 gives
  // 0.5 * 0.96 - 0.5 = -0.02, which is clamped to 0.
  const double u = std::clamp((x + 0.5) * uw / width - 0.5, 0.0, uw - 1.0);
  const double v = std::clamp((y + 0.5) * uh / height - 0.5, 0.0, uh - 1.0);
  const int u0 = static_cast<int>(std::floor(u));
  const int v0 = static_cast<int>(std::floor(v));
  const double fu = u - u0;
  const double fv = v - v0;
  const double top = upscaled(u0, v0) * (1 - fu) + upscaled(u0 + 1, v0) * fu;
  const double bottom = upscaled(u0, v0 + 1) * (1 - fu) + upscaled(u0 + 1, v0 + 1) * fu;
  return top * (1 - fv) + bottom * fv;
}

TEST(SharpScaler, MatchesIntegerUpscaleThenLinearScale) {
  const auto frame = random_frame();
  const std::pair<int, int> sizes[] = {{960, 720}, {1000, 750}, {333, 250}, {1440, 1080}};
  for (const auto& [width, height] : sizes) {
    const auto out = scale(frame, width, height);
    const std::size_t pitch = static_cast<std::size_t>(width) + 5;
    int worst = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int shift = 0; shift < 32; shift += 8) {
          const int got = static_cast<int>((out[y * pitch + x] >> shift) & 0xFF);
          const double want = reference_channel(frame, width, height, x, y, shift);
          // Rounding up keeps the limit strict: a difference of 2.1 counts as 3 and fails.
          worst = std::max(worst, static_cast<int>(std::ceil(std::abs(got - want))));
        }
      }
    }
    EXPECT_LE(worst, 2) << width << "x" << height;  // 8-bit weights, truncating blends
  }
}

TEST(SharpScaler, WholeMultiplesAreExactCopies) {
  const auto frame = random_frame();
  const auto out = scale(frame, 640, 600);  // 2 x 3
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 640; ++x) {
      // 645 is the padded pitch, 640 + 5. Output (5, 7) must equal source column 2, row 2, at
      // index 642.
      ASSERT_EQ(out[static_cast<std::size_t>(y) * 645 + x], frame[(y / 3) * 320 + x / 2])
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace glimbor::host
