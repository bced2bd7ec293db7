/*
 * Feeds the same inputs to the AVX2 and the portable form of both row passes and requires nearly
 * equal output. The down pass weighs several rows of light into one padded row a channel; the
 * across pass resamples such rows into packed pixels. Tables, taps and weights are built here by
 * hand, with random values from a fixed seed so that a failure repeats. The test exists only where
 * GLIMBOR_LOOK_ROWS_AVX2 is defined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "host/common/monitor_look_rows.h"

namespace glimbor::host::look_rows {
namespace {

#if defined(GLIMBOR_LOOK_ROWS_AVX2)
// The vector forms against the portable ones, which processors without AVX2 take.
TEST(MonitorLookRows, VectorFormsAgreeWithThePortableOnes) {
  // The build can hold AVX2 code that this processor cannot run, so ask before the first call.
  if (!avx2_available()) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);

  // Linear light from 0 to 1 as an sRGB level from 0 to 255. The extra entry gives light 1.0 a
  // place of its own, at index kEncodeSteps.
  std::vector<std::uint32_t> encode(kEncodeSteps + 1);
  for (std::size_t i = 0; i < encode.size(); ++i) {
    const double l = static_cast<double>(i) / kEncodeSteps;
    encode[i] = static_cast<std::uint32_t>(
        std::lround(255 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055)));
  }
  std::vector<float> light(3 * 3 * kFrameWidth);
  for (auto& l : light) l = unit(random);
  for (int terms = 1; terms <= kMaxTerms; ++terms) {
    Down d;
    d.terms = terms;
    d.encode = encode.data();
    for (int i = 0; i < terms; ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        // Three rows of light serve any number of terms: term 3 reads row 0 again.
        d.light[i][c] = light.data() + ((static_cast<std::size_t>(i) % 3) * 3 + c) * kFrameWidth;
      }
      // Dividing by the number of terms keeps the sum of the first coefficients at 0.6 however
      // many there are.
      d.k[i] = {0.6f / static_cast<float>(terms), 0.1f, -0.05f, 0.02f};
    }
    std::vector<float> portable(3 * kPadded, 0.0f);
    std::vector<float> vector(3 * kPadded, 0.0f);
    down_portable(d, 0, kFrameWidth, portable.data());
    EXPECT_EQ(down_avx2(d, vector.data()), std::size_t{kFrameWidth});
    // Whole buffers are compared, padding included. Both start at zero, so places that neither
    // form writes agree.
    for (std::size_t i = 0; i < portable.size(); ++i) {
      ASSERT_NEAR(vector[i], portable[i], 1.0) << terms << " terms, at " << i;
    }
  }

  // Across: a picture 4.5 times as wide (two taps) and 1.5 times (three), with and without
  // the mask's gains.
  std::vector<float> levels(3 * kPadded, 0.0f);
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t x = 0; x < kFrameWidth; ++x)
      levels[c * kPadded + kPadding + x] = 255 * unit(random);
  }
  for (const std::size_t width : {std::size_t{1440}, std::size_t{480}}) {
    const bool two = width == 1440;
    std::vector<std::int32_t> first(width);
    std::array<std::vector<float>, 3> weights;
    for (auto& w : weights) w.assign(width, 0.0f);
    for (std::size_t x = 0; x < width; ++x) {
      // The frame column under output column x: at width 1440, x = 1439 gives 319. Three taps
      // start one column further left, which at x = 0 falls in the padding.
      const auto column = static_cast<std::int32_t>(x * kFrameWidth / width);
      first[x] = column + static_cast<std::int32_t>(kPadding) - (two ? 0 : 1);
      const float share = unit(random);
      // Either way the weights of a pixel add up to one.
      weights[0][x] = two ? 1 - share : (1 - share) / 2;
      weights[1][x] = two ? share : share;
      weights[2][x] = two ? 0 : (1 - share) / 2;
    }
    std::vector<std::int32_t> base(width / kBlock);
    // A block has a base when eight levels from its first tap on also cover the last pixel's third
    // tap; otherwise it is marked kNoBase.
    for (std::size_t b = 0; b < base.size(); ++b) {
      base[b] =
          first[b * kBlock + kBlock - 1] + 2 < first[b * kBlock] + 8 ? first[b * kBlock] : kNoBase;
    }
    std::vector<std::int16_t> blend;
    blend_weights(weights[1].data(), width, blend);
    std::array<std::vector<float>, 3> gain;
    for (auto& g : gain) {
      g.resize(width);
      for (auto& v : g) v = 0.8f + 0.4f * unit(random);
    }
    for (const bool mask : {false, true}) {
      Across a;
      a.width = width;
      a.first = first.data();
      a.weights = {weights[0].data(), weights[1].data(), weights[2].data()};
      a.base = base.data();
      a.two_taps = two;
      a.blend = two ? blend.data() : nullptr;
      if (mask) a.gain = {gain[0].data(), gain[1].data(), gain[2].data()};
      a.shifts = {16, 8, 0};
      a.alpha = 0xFF000000u;
      std::vector<std::uint32_t> portable(width);
      std::vector<std::uint32_t> vector(width);
      across_portable(a, 0, width, levels.data(), portable.data());
      EXPECT_EQ(across_avx2(a, levels.data(), vector.data()), width);
      for (std::size_t x = 0; x < width; ++x) {
        for (const int shift : {24, 16, 8, 0}) {
          const int p = static_cast<int>((portable[x] >> shift) & 0xFF);
          const int v = static_cast<int>((vector[x] >> shift) & 0xFF);
          ASSERT_LE(std::abs(p - v), 1) << width << (mask ? " with" : " without")
                                        << " the mask, column " << x << ", shift " << shift;
        }
      }
    }
  }
}
#endif

}  // namespace
}  // namespace glimbor::host::look_rows
