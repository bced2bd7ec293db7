#include "host/common/monitor_look_rows.h"

#include <algorithm>
#include <array>

#if defined(GLIMBOR_LOOK_ROWS_AVX2)
#include <immintrin.h>
#endif

namespace glimbor::host::look_rows {

void draw_portable(const Row& row, std::size_t first, std::size_t end, std::uint32_t* out) {
  for (std::size_t x = first; x < end; ++x) {
    std::uint32_t pixel = row.alpha;
    for (std::size_t c = 0; c < 3; ++c) {
      float sum = 0;
      for (int i = 0; i < row.terms; ++i) {
        const auto& k = row.k[static_cast<std::size_t>(i)];
        const float l = row.light[static_cast<std::size_t>(i)][c][x];
        sum += l * (k[0] + l * (k[1] + l * (k[2] + l * k[3])));
      }
      if (row.gain[c] != nullptr) sum *= row.gain[c][x];
      const auto step =
          static_cast<std::uint32_t>(std::clamp(sum, 0.0f, 1.0f) * kEncodeSteps + 0.5f);
      pixel |= row.encode[step] << row.shifts[c];
    }
    out[x] = pixel;
  }
}

void across_portable(const Across& a, std::size_t first, std::size_t end, const float* light,
                     float* out) {
  for (std::size_t x = first; x < end; ++x) {
    const float* p = light + a.first[x];
    out[x] = a.weights[0][x] * p[0] + a.weights[1][x] * p[1] + a.weights[2][x] * p[2];
  }
}

#if defined(GLIMBOR_LOOK_ROWS_AVX2)
#define GLIMBOR_AVX2 __attribute__((target("avx2,fma")))

bool avx2_available() {
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return available;
}

namespace {
// The sRGB curve without a table (a gather costs more than the arithmetic), in 8-bit levels
// plus a half for rounding: below 0.0031308 linear, above it a polynomial in the square root
// of the light, a least-squares fit over that range, within a quarter of a level.
constexpr std::array<float, 6> kSrgbFit = {-0.0379414591f, 1.48153417f,  -1.21187084f,
                                           1.61029927f,    -1.21245105f, 0.370768133f};
constexpr float kSrgbLinearEnd = 0.0031308f;
constexpr float kSrgbLinearSlope = 12.92f;
constexpr float kLevels = 255.0f;
constexpr float kRounding = 0.5f;

GLIMBOR_AVX2 __m256i to_srgb_levels(__m256 l) {
  const __m256 t = _mm256_mul_ps(l, _mm256_rsqrt_ps(l));  // NaN at 0, where the line serves
  __m256 p = _mm256_set1_ps(kSrgbFit[5] * kLevels);
  for (std::size_t n = kSrgbFit.size() - 1; n-- > 1;) {
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(kSrgbFit[n] * kLevels));
  }
  p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(kSrgbFit[0] * kLevels + kRounding));
  const __m256 line =
      _mm256_fmadd_ps(l, _mm256_set1_ps(kSrgbLinearSlope * kLevels), _mm256_set1_ps(kRounding));
  const __m256 below = _mm256_cmp_ps(l, _mm256_set1_ps(kSrgbLinearEnd), _CMP_LT_OQ);
  return _mm256_cvttps_epi32(_mm256_blendv_ps(p, line, below));
}

// Terms: the number of frame rows, fixed so that their loop unrolls.
template <int Terms>
GLIMBOR_AVX2 std::size_t draw_terms(const Row& row, std::size_t first, std::size_t end,
                                    std::uint32_t* out) {
  constexpr std::size_t kLanes = 8;
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(row.alpha));
  __m256i shifts[3];
  for (std::size_t c = 0; c < 3; ++c)
    shifts[c] = _mm256_set1_epi32(static_cast<int>(row.shifts[c]));
  __m256 k[Terms][4];
  for (std::size_t i = 0; i < Terms; ++i) {
    for (std::size_t n = 0; n < 4; ++n) k[i][n] = _mm256_set1_ps(row.k[i][n]);
  }
  std::size_t x = first;
  for (; x + kLanes <= end; x += kLanes) {
    __m256i pixel = alpha;
    for (std::size_t c = 0; c < 3; ++c) {
      __m256 sum = zero;
      for (std::size_t i = 0; i < Terms; ++i) {
        const __m256 l = _mm256_loadu_ps(row.light[i][c] + x);
        __m256 p = _mm256_fmadd_ps(l, k[i][3], k[i][2]);
        p = _mm256_fmadd_ps(l, p, k[i][1]);
        p = _mm256_fmadd_ps(l, p, k[i][0]);
        sum = _mm256_fmadd_ps(l, p, sum);
      }
      if (row.gain[c] != nullptr) sum = _mm256_mul_ps(sum, _mm256_loadu_ps(row.gain[c] + x));
      sum = _mm256_min_ps(_mm256_max_ps(sum, zero), one);
      const __m256i encoded = to_srgb_levels(sum);
      pixel = _mm256_or_si256(pixel, _mm256_sllv_epi32(encoded, shifts[c]));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixel);
  }
  return x;
}
}  // namespace

GLIMBOR_AVX2 std::size_t across_avx2(const Across& a, const float* light, float* out) {
  constexpr std::size_t kLanes = 8;
  const __m256i one = _mm256_set1_epi32(1);
  std::size_t x = 0;
  for (; x + kLanes <= a.width; x += kLanes) {
    const std::int32_t base = a.base[x / kLanes];
    if (base == kNoBase) {
      across_portable(a, x, x + kLanes, light, out);
      continue;
    }
    // The eight light values the taps lie within, each tap picked out by a permute.
    const __m256 window = _mm256_loadu_ps(light + base);
    const __m256i t0 = _mm256_sub_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.first + x)), _mm256_set1_epi32(base));
    const __m256i t1 = _mm256_add_epi32(t0, one);
    const __m256i t2 = _mm256_add_epi32(t1, one);
    __m256 v =
        _mm256_mul_ps(_mm256_loadu_ps(a.weights[0] + x), _mm256_permutevar8x32_ps(window, t0));
    v = _mm256_fmadd_ps(_mm256_loadu_ps(a.weights[1] + x), _mm256_permutevar8x32_ps(window, t1), v);
    v = _mm256_fmadd_ps(_mm256_loadu_ps(a.weights[2] + x), _mm256_permutevar8x32_ps(window, t2), v);
    _mm256_storeu_ps(out + x, v);
  }
  return x;
}

std::size_t draw_avx2(const Row& row, std::size_t first, std::size_t end, std::uint32_t* out) {
  static_assert(kMaxTerms == 4);
  switch (row.terms) {
    case 1:
      return draw_terms<1>(row, first, end, out);
    case 2:
      return draw_terms<2>(row, first, end, out);
    case 3:
      return draw_terms<3>(row, first, end, out);
    case 4:
      return draw_terms<4>(row, first, end, out);
    default:
      return first;
  }
}
#endif

}  // namespace glimbor::host::look_rows
