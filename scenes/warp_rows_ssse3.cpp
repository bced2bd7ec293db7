// The feedback passes' inner loop sixteen pixels at a time: where the sixteen source offsets lie
// within sixteen bytes from the first (as along most of a row, the map moving one pixel or none
// per pixel), both source runs are loaded whole and the pixels picked out with a byte shuffle.
// Other blocks go one pixel at a time.
#include "scenes/warp_rows.h"

#if defined(GLIMBOR_WARP_ROWS_SSSE3)
#include <tmmintrin.h>

#include <initializer_list>

namespace glimbor::warp_rows {

namespace {

constexpr std::uint16_t kBlock = 16;
constexpr std::uint16_t kHalf = 8;
constexpr unsigned kLastStart = 65536 - kBlock;  // a 16-byte load from here ends the segment

#define GLIMBOR_SSSE3 __attribute__((target("ssse3")))

// floor((a + b) / 2) of signed bytes: moved to unsigned, the rounding-up average less the
// carry-out of an odd sum, moved back.
GLIMBOR_SSSE3 __m128i signed_average(__m128i a, __m128i b) {
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i ua = _mm_xor_si128(a, bias);
  const __m128i ub = _mm_xor_si128(b, bias);
  const __m128i odd = _mm_and_si128(_mm_xor_si128(ua, ub), _mm_set1_epi8(1));
  return _mm_xor_si128(_mm_sub_epi8(_mm_avg_epu8(ua, ub), odd), bias);
}

// Set in each 16-bit lane whose source lies more than 15 bytes after the first: distances are
// unsigned, compared as signed values with their top bits flipped.
GLIMBOR_SSSE3 __m128i beyond_reach(__m128i d) {
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  return _mm_cmpgt_epi16(_mm_xor_si128(d, flip), _mm_set1_epi16(static_cast<short>(0x8000 + 15)));
}

// The two source runs of a block whose first source is base, loaded whole, when both lie
// inside the segment.
struct Runs {
  std::uint16_t low;
  std::uint16_t high;
  bool inside;
};
Runs runs_of(std::uint16_t base, std::uint16_t distance) {
  const auto low = static_cast<std::uint16_t>(base - distance);
  const auto high = static_cast<std::uint16_t>(base + distance);
  return {low, high, low <= kLastStart && high <= kLastStart};
}

GLIMBOR_SSSE3 __m128i averaged(const std::uint8_t* src, const Runs& r, __m128i picks) {
  const __m128i a =
      _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + r.low)), picks);
  const __m128i c =
      _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + r.high)), picks);
  return signed_average(a, c);
}

// Eight pixels from i, when their sources lie within reach of the first.
GLIMBOR_SSSE3 bool eight(const std::uint8_t* src, std::uint8_t* dst, const std::uint16_t* map,
                         std::uint16_t i, std::uint16_t distance) {
  const Runs r = runs_of(map[i], distance);
  const __m128i d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i)),
                                  _mm_set1_epi16(static_cast<short>(map[i])));
  if (!r.inside || _mm_movemask_epi8(beyond_reach(d)) != 0) return false;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), averaged(src, r, _mm_packus_epi16(d, d)));
  return true;
}

}  // namespace

bool ssse3_available() {
  static const bool available = __builtin_cpu_supports("ssse3");
  return available;
}

GLIMBOR_SSSE3 void rows_ssse3(const std::uint8_t* src, std::uint8_t* dst, const std::uint16_t* map,
                              std::uint16_t first, std::uint16_t end, std::uint16_t distance) {
  std::uint16_t i = first;
  for (; end - i >= kBlock; i = static_cast<std::uint16_t>(i + kBlock)) {
    const Runs r = runs_of(map[i], distance);
    const __m128i base = _mm_set1_epi16(static_cast<short>(map[i]));
    const __m128i d0 =
        _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i)), base);
    const __m128i d1 =
        _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i + 8)), base);
    if (r.inside && _mm_movemask_epi8(_mm_or_si128(beyond_reach(d0), beyond_reach(d1))) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                       averaged(src, r, _mm_packus_epi16(d0, d1)));
      continue;
    }
    // A jump in the map (a new source row): each half on its own.
    for (const auto half : {i, static_cast<std::uint16_t>(i + kHalf)}) {
      if (!eight(src, dst, map, half, distance)) {
        rows_portable(src, dst, map, half, static_cast<std::uint16_t>(half + kHalf), distance);
      }
    }
  }
  rows_portable(src, dst, map, i, end, distance);
}

#undef GLIMBOR_SSSE3

}  // namespace glimbor::warp_rows
#endif
