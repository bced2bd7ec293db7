#include "host/common/monitor_look_rows.h"

#include <algorithm>
#include <array>

#if defined(GLIMBOR_LOOK_ROWS_AVX2)
#include <immintrin.h>
#endif

namespace glimbor::host::look_rows {

namespace {
constexpr float kLevels = 255.0f;
constexpr float kRounding = 0.5f;
}  // namespace

void down_portable(const Down& d, std::size_t first, std::size_t end, float* levels) {
  for (std::size_t c = 0; c < 3; ++c) {
    float* out = levels + c * kPadded + kPadding;
    for (std::size_t x = first; x < end; ++x) {
      float sum = 0;
      for (std::size_t i = 0; i < static_cast<std::size_t>(d.terms); ++i) {
        const auto& k = d.k[i];
        const float l = d.light[i][c][x];
        sum += l * (k[0] + l * (k[1] + l * (k[2] + l * k[3])));
      }
      const auto step =
          static_cast<std::uint32_t>(std::clamp(sum, 0.0f, 1.0f) * kEncodeSteps + kRounding);
      out[x] = static_cast<float>(d.encode[step]);
    }
  }
}

void across_portable(const Across& a, std::size_t first, std::size_t end, const float* levels,
                     std::uint32_t* out) {
  for (std::size_t x = first; x < end; ++x) {
    std::uint32_t pixel = a.alpha;
    for (std::size_t c = 0; c < 3; ++c) {
      const float* p = levels + c * kPadded + a.first[x];
      float v = a.weights[0][x] * p[0] + a.weights[1][x] * p[1] + a.weights[2][x] * p[2];
      if (a.gain[c] != nullptr) v *= a.gain[c][x];
      pixel |= static_cast<std::uint32_t>(std::clamp(v, 0.0f, kLevels) + kRounding) << a.shifts[c];
    }
    out[x] = pixel;
  }
}

#if defined(GLIMBOR_LOOK_ROWS_AVX2)
#define GLIMBOR_AVX2 __attribute__((target("avx2,fma")))

bool avx2_available() {
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return available;
}

namespace {
// The sRGB curve without a table (a gather costs more than the arithmetic), in 8-bit levels:
// below 0.0031308 linear, above it a polynomial in the square root of the light, a
// least-squares fit over that range, within a quarter of a level.
constexpr std::array<float, 6> kSrgbFit = {-0.0379414591f, 1.48153417f,  -1.21187084f,
                                           1.61029927f,    -1.21245105f, 0.370768133f};
constexpr float kSrgbLinearEnd = 0.0031308f;
constexpr float kSrgbLinearSlope = 12.92f;

GLIMBOR_AVX2 __m256 to_srgb_levels(__m256 l) {
  const __m256 t = _mm256_mul_ps(l, _mm256_rsqrt_ps(l));  // NaN at 0, where the line serves
  __m256 p = _mm256_set1_ps(kSrgbFit[5] * kLevels);
  for (std::size_t n = kSrgbFit.size() - 1; n-- > 0;) {
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(kSrgbFit[n] * kLevels));
  }
  const __m256 line = _mm256_mul_ps(l, _mm256_set1_ps(kSrgbLinearSlope * kLevels));
  const __m256 below = _mm256_cmp_ps(l, _mm256_set1_ps(kSrgbLinearEnd), _CMP_LT_OQ);
  return _mm256_blendv_ps(p, line, below);
}

// Terms: the number of frame rows, fixed so that their loop unrolls.
template <std::size_t Terms>
GLIMBOR_AVX2 std::size_t down_terms(const Down& d, float* levels) {
  constexpr std::size_t kLanes = 8;
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0f);
  __m256 k[Terms][4];
  for (std::size_t i = 0; i < Terms; ++i) {
    for (std::size_t n = 0; n < 4; ++n) k[i][n] = _mm256_set1_ps(d.k[i][n]);
  }
  std::size_t x = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    float* out = levels + c * kPadded + kPadding;
    for (x = 0; x + kLanes <= kFrameWidth; x += kLanes) {
      __m256 sum = zero;
      for (std::size_t i = 0; i < Terms; ++i) {
        const __m256 l = _mm256_loadu_ps(d.light[i][c] + x);
        __m256 p = _mm256_fmadd_ps(l, k[i][3], k[i][2]);
        p = _mm256_fmadd_ps(l, p, k[i][1]);
        p = _mm256_fmadd_ps(l, p, k[i][0]);
        sum = _mm256_fmadd_ps(l, p, sum);
      }
      sum = _mm256_min_ps(_mm256_max_ps(sum, zero), one);
      _mm256_storeu_ps(out + x, to_srgb_levels(sum));
    }
  }
  return x;
}
}  // namespace

std::size_t down_avx2(const Down& d, float* levels) {
  static_assert(kMaxTerms == 4 && kFrameWidth % 8 == 0);
  switch (d.terms) {
    case 1:
      return down_terms<1>(d, levels);
    case 2:
      return down_terms<2>(d, levels);
    case 3:
      return down_terms<3>(d, levels);
    case 4:
      return down_terms<4>(d, levels);
    default:
      return 0;
  }
}

namespace {
// Taps: 2 where no output column takes from three frame columns (wide pictures); Mask: whether
// the mask's gains apply (only then can a level pass 255).
template <std::size_t Taps, bool Mask>
GLIMBOR_AVX2 std::size_t across_taps(const Across& a, const float* levels, std::uint32_t* out) {
  constexpr std::size_t kLanes = 8;
  const __m256i one = _mm256_set1_epi32(1);
  const __m256 top = _mm256_set1_ps(kLevels);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(a.alpha));
  __m256i shifts[3];
  for (std::size_t c = 0; c < 3; ++c) shifts[c] = _mm256_set1_epi32(static_cast<int>(a.shifts[c]));
  std::size_t x = 0;
  for (; x + kLanes <= a.width; x += kLanes) {
    const std::int32_t base = a.base[x / kLanes];
    if (base == kNoBase) {
      across_portable(a, x, x + kLanes, levels, out);
      continue;
    }
    // The eight levels the taps lie within, each tap picked out by a permute.
    __m256i tap[Taps];
    __m256 weight[Taps];
    tap[0] = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.first + x)),
                              _mm256_set1_epi32(base));
    for (std::size_t t = 0; t < Taps; ++t) {
      if (t > 0) tap[t] = _mm256_add_epi32(tap[t - 1], one);
      weight[t] = _mm256_loadu_ps(a.weights[t] + x);
    }
    __m256i pixel = alpha;
    for (std::size_t c = 0; c < 3; ++c) {
      const __m256 window = _mm256_loadu_ps(levels + c * kPadded + base);
      __m256 v = _mm256_mul_ps(weight[0], _mm256_permutevar8x32_ps(window, tap[0]));
      for (std::size_t t = 1; t < Taps; ++t) {
        v = _mm256_fmadd_ps(weight[t], _mm256_permutevar8x32_ps(window, tap[t]), v);
      }
      // Levels and weights are never negative, and the weights add up to 1.
      if constexpr (Mask) v = _mm256_min_ps(_mm256_mul_ps(v, _mm256_loadu_ps(a.gain[c] + x)), top);
      pixel = _mm256_or_si256(pixel, _mm256_sllv_epi32(_mm256_cvtps_epi32(v), shifts[c]));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixel);
  }
  return x;
}
}  // namespace

std::size_t across_avx2(const Across& a, const float* levels, std::uint32_t* out) {
  const bool mask = a.gain[0] != nullptr;
  if (a.two_taps) {
    return mask ? across_taps<2, true>(a, levels, out) : across_taps<2, false>(a, levels, out);
  }
  return mask ? across_taps<3, true>(a, levels, out) : across_taps<3, false>(a, levels, out);
}
#endif

}  // namespace glimbor::host::look_rows
