// The SSE2 row loops: sixteen mask tests per compare, eight texel offsets per register.
#include "raster/row_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace glimbor::row_kernels {

namespace {

constexpr std::size_t kLanes = 16;
constexpr int kTexelShift = 6;
constexpr short kTexelRow = 320;

__m128i masked(__m128i s, __m128i d, __m128i keys, __m128i paint) {
  const __m128i keep = _mm_cmpeq_epi8(s, keys);
  return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, paint));
}

}  // namespace

void mask_row_sse2(std::uint8_t* out, const std::uint8_t* src, std::size_t n, std::uint8_t colour,
                   std::uint8_t key) {
  if (n < kLanes) {
    mask_row_words(out, src, n, colour, key);
    return;
  }
  const __m128i keys = _mm_set1_epi8(static_cast<char>(key));
  const __m128i paint = _mm_set1_epi8(static_cast<char>(colour));
  const auto load = [](const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  // The last vector may overlap the one before it; it is read before anything is stored, so
  // that it neither waits for those stores nor sees their bytes (each result byte depends on its
  // own source and destination byte only, so the overlap gets the same value twice).
  const std::size_t last = n - kLanes;
  const __m128i last_result = masked(load(src + last), load(out + last), keys, paint);
  for (std::size_t i = 0; i < last; i += kLanes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     masked(load(src + i), load(out + i), keys, paint));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + last), last_result);
}

void texel_run_sse2(std::uint8_t* out, const std::uint8_t* texels, std::uint16_t u, std::uint16_t v,
                    std::uint16_t du, std::uint16_t dv, std::size_t n) {
  constexpr std::size_t kStep = 8;
  const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  const auto s16 = [](std::uint16_t x) { return _mm_set1_epi16(static_cast<short>(x)); };
  __m128i us = _mm_add_epi16(s16(u), _mm_mullo_epi16(lanes, s16(du)));
  __m128i vs = _mm_add_epi16(s16(v), _mm_mullo_epi16(lanes, s16(dv)));
  const __m128i u_step = s16(static_cast<std::uint16_t>(kStep * du));
  const __m128i v_step = s16(static_cast<std::uint16_t>(kStep * dv));
  const __m128i row = _mm_set1_epi16(kTexelRow);
  for (std::size_t j = 0; j < n; j += kStep) {
    const __m128i at = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(vs, kTexelShift), row),
                                     _mm_srli_epi16(us, kTexelShift));
    if (n - j >= kStep) {
      out[j] = texels[_mm_extract_epi16(at, 0)];
      out[j + 1] = texels[_mm_extract_epi16(at, 1)];
      out[j + 2] = texels[_mm_extract_epi16(at, 2)];
      out[j + 3] = texels[_mm_extract_epi16(at, 3)];
      out[j + 4] = texels[_mm_extract_epi16(at, 4)];
      out[j + 5] = texels[_mm_extract_epi16(at, 5)];
      out[j + 6] = texels[_mm_extract_epi16(at, 6)];
      out[j + 7] = texels[_mm_extract_epi16(at, 7)];
    } else {
      alignas(16) std::uint16_t offsets[kStep];
      _mm_store_si128(reinterpret_cast<__m128i*>(offsets), at);
      for (std::size_t k = 0; k < n - j; ++k) out[j + k] = texels[offsets[k]];
    }
    us = _mm_add_epi16(us, u_step);
    vs = _mm_add_epi16(vs, v_step);
  }
}

}  // namespace glimbor::row_kernels
#endif
