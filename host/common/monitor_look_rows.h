// The monitor look's inner loops over one output row, in two steps. Down: at each of the frame's
// 320 columns, each channel's light is the sum, over the frame rows that reach the output row,
// of l (k1 + l (k2 + l (k3 + l k4))) of their light l, clamped to 0 ... 1 and taken to the
// display's gamma (as 8-bit levels). Across: each output column mixes the levels of up to three
// frame columns by its weights and the mask's gain, and packs the channels. A portable form of
// each, and on x86 one for processors with AVX2 and fused multiply-adds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/common/frame_rgb.h"

namespace glimbor::host::look_rows {

inline constexpr int kMaxTerms = 4;  // frame rows an output row can take light from
inline constexpr int kEncodeBits = 13;
inline constexpr int kEncodeSteps = 1 << kEncodeBits;  // linear light 0 ... 1 in 8192 steps
// The levels of a row down: a black column either side, and room to read eight from any.
inline constexpr std::size_t kPadding = 1;
inline constexpr std::size_t kBlock = 8;
// ... and a whole number of blocks, so that a row can be read in blocks too.
inline constexpr std::size_t kPadded =
    (kFrameWidth + kPadding + kBlock + kBlock - 1) / kBlock * kBlock;

struct Down {
  int terms = 0;
  // Of each term: its frame row's light, red, green and blue planes of 320, and its polynomial.
  std::array<std::array<const float*, 3>, kMaxTerms> light{};
  std::array<std::array<float, 4>, kMaxTerms> k{};
  const std::uint32_t* encode = nullptr;  // kEncodeSteps + 1 entries, 8-bit levels
};
// levels: three planes of kPadded, column x at kPadding + x.
void down_portable(const Down& d, std::size_t first, std::size_t end, float* levels);

// Output column x is the sum over t = 0, 1, 2 of weights[t][x] times the level of padded column
// first[x] + t, times gain[c][x] (the mask's, or none). For eight columns at a time, base[x / 8]
// is the first of the eight levels their taps lie within, or kNoBase where they spread further
// (narrow pictures).
inline constexpr std::int32_t kNoBase = -1;
struct Across {
  std::size_t width = 0;
  const std::int32_t* first = nullptr;
  std::array<const float*, 3> weights{};
  const std::int32_t* base = nullptr;
  bool two_taps = false;                  // weights[2] is 0 throughout
  const std::int16_t* blend = nullptr;    // with two taps: from blend_weights
  std::array<const float*, 3> gain{};     // all three or none
  std::array<std::uint32_t, 3> shifts{};  // red, green, blue
  std::uint32_t alpha = 0;
};
// weights[1] for the vector form of two taps, in the order it takes them (of 32768).
void blend_weights(const float* right, std::size_t width, std::vector<std::int16_t>& blend);
void across_portable(const Across& a, std::size_t first, std::size_t end, const float* levels,
                     std::uint32_t* out);

#if defined(__x86_64__)
#define GLIMBOR_LOOK_ROWS_AVX2 1
bool avx2_available();
// Columns in steps of 8 from 0; each returns the first column it left undone.
std::size_t down_avx2(const Down& d, float* levels);
std::size_t across_avx2(const Across& a, const float* levels, std::uint32_t* out);
#endif

inline void down(const Down& d, float* levels) {
  std::size_t done = 0;
#if defined(GLIMBOR_LOOK_ROWS_AVX2)
  if (avx2_available()) done = down_avx2(d, levels);
#endif
  down_portable(d, done, kFrameWidth, levels);
}

inline void across(const Across& a, const float* levels, std::uint32_t* out) {
  std::size_t done = 0;
#if defined(GLIMBOR_LOOK_ROWS_AVX2)
  if (avx2_available()) done = across_avx2(a, levels, out);
#endif
  across_portable(a, done, a.width, levels, out);
}

}  // namespace glimbor::host::look_rows
