#include "host/common/monitor_look_rows.h"

#include <algorithm>
#include <array>
#include <vector>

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

void blend_weights(const float* right, std::size_t width, std::vector<std::int16_t>& blend) {
  constexpr std::size_t kLanes = 8;
  constexpr double kOne = 32768;  // Q15
  constexpr double kMost = 32767;
  blend.assign(width / kLanes * kLanes * 4, 0);
  // For eight pixels: the byte unpacks take pixels 0, 1, 4, 5 (low) and 2, 3, 6, 7 (high),
  // four channels each.
  constexpr std::array<std::size_t, kLanes> kOrder = {0, 1, 4, 5, 2, 3, 6, 7};
  for (std::size_t x = 0; x + kLanes <= width; x += kLanes) {
    for (std::size_t i = 0; i < kLanes; ++i) {
      const double w = std::min(kMost, std::max(0.0, double{right[x + kOrder[i]]} * kOne + 0.5));
      for (std::size_t c = 0; c < 4; ++c) blend[x * 4 + i * 4 + c] = static_cast<std::int16_t>(w);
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
// block(x, base, first) for each eight output columns from x whose taps lie within the eight
// levels from base (first: their first taps' places among those); the others the portable way.
template <class Block>
GLIMBOR_AVX2 std::size_t each_block(const Across& a, const float* levels, std::uint32_t* out,
                                    const Block& block) {
  constexpr std::size_t kLanes = 8;
  std::size_t x = 0;
  for (; x + kLanes <= a.width; x += kLanes) {
    const std::int32_t base = a.base[x / kLanes];
    if (base == kNoBase) {
      across_portable(a, x, x + kLanes, levels, out);
      continue;
    }
    block(x, base,
          _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.first + x)),
                           _mm256_set1_epi32(base)));
  }
  return x;
}

// Taps: 2 where no output column takes from three frame columns (wide pictures); Mask: whether
// the mask's gains apply (only then can a level pass 255).
template <std::size_t Taps, bool Mask>
GLIMBOR_AVX2 std::size_t across_taps(const Across& a, const float* levels, std::uint32_t* out) {
  const __m256i one = _mm256_set1_epi32(1);
  const __m256 top = _mm256_set1_ps(kLevels);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(a.alpha));
  __m256i shifts[3];
  for (std::size_t c = 0; c < 3; ++c) shifts[c] = _mm256_set1_epi32(static_cast<int>(a.shifts[c]));
  return each_block(
      a, levels, out, [&](std::size_t x, std::int32_t base, __m256i first) GLIMBOR_AVX2 {
        // The eight levels the taps lie within, each tap picked out by a permute.
        __m256i tap[Taps];
        __m256 weight[Taps];
        tap[0] = first;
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
          if constexpr (Mask)
            v = _mm256_min_ps(_mm256_mul_ps(v, _mm256_loadu_ps(a.gain[c] + x)), top);
          pixel = _mm256_or_si256(pixel, _mm256_sllv_epi32(_mm256_cvtps_epi32(v), shifts[c]));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixel);
      });
}
}  // namespace

// Two taps and no mask, the usual case: the levels packed as pixels once, then each output
// pixel the blend of two of them, all channels at once in 16-bit lanes.
GLIMBOR_AVX2 std::size_t across_packed(const Across& a, const float* levels, std::uint32_t* out) {
  constexpr std::size_t kLanes = 8;
  alignas(32) std::array<std::uint32_t, kPadded> packed{};
  {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(a.alpha));
    for (std::size_t x = 0; x < kPadded; x += kLanes) {
      __m256i pixel = alpha;
      for (std::size_t c = 0; c < 3; ++c) {
        const __m256i level = _mm256_cvtps_epi32(_mm256_loadu_ps(levels + c * kPadded + x));
        pixel = _mm256_or_si256(
            pixel, _mm256_sllv_epi32(level, _mm256_set1_epi32(static_cast<int>(a.shifts[c]))));
      }
      _mm256_store_si256(reinterpret_cast<__m256i*>(packed.data() + x), pixel);
    }
  }
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i zero = _mm256_setzero_si256();
  return each_block(a, levels, out, [&](std::size_t x, std::int32_t base, __m256i t0) GLIMBOR_AVX2 {
    const __m256i window =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(packed.data() + base));
    const __m256i left = _mm256_permutevar8x32_epi32(window, t0);
    const __m256i right = _mm256_permutevar8x32_epi32(window, _mm256_add_epi32(t0, one));
    const auto* blend = reinterpret_cast<const __m256i*>(a.blend + x * 4);
    // left + (right - left) * weight, each byte in a 16-bit lane; the weights come in the
    // order the byte unpacks put the pixels in.
    const __m256i left_low = _mm256_unpacklo_epi8(left, zero);
    const __m256i left_high = _mm256_unpackhi_epi8(left, zero);
    const __m256i low = _mm256_add_epi16(
        left_low, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(right, zero), left_low),
                                      _mm256_loadu_si256(blend)));
    const __m256i high = _mm256_add_epi16(
        left_high,
        _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(right, zero), left_high),
                            _mm256_loadu_si256(blend + 1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(low, high));
  });
}

std::size_t across_avx2(const Across& a, const float* levels, std::uint32_t* out) {
  const bool mask = a.gain[0] != nullptr;
  if (a.two_taps && !mask && a.blend != nullptr) return across_packed(a, levels, out);
  if (a.two_taps) {
    return mask ? across_taps<2, true>(a, levels, out) : across_taps<2, false>(a, levels, out);
  }
  return mask ? across_taps<3, true>(a, levels, out) : across_taps<3, false>(a, levels, out);
}
#endif

}  // namespace glimbor::host::look_rows
