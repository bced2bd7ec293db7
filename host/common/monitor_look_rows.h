// The monitor look's inner loop over one output row: each channel's light is the sum, over the
// frame rows that reach the row, of l (k1 + l (k2 + l (k3 + l k4))) of their light l, times the
// mask's gain, clamped to 0 ... 1 and taken back to the display's gamma through a table. A
// portable form, and on x86 one for processors with AVX2 and fused multiply-adds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace glimbor::host::look_rows {

inline constexpr int kMaxTerms = 4;  // frame rows an output row can take light from
inline constexpr int kEncodeBits = 13;
inline constexpr int kEncodeSteps = 1 << kEncodeBits;  // linear light 0 ... 1 in 8192 steps

struct Row {
  int terms = 0;
  // Of each term: its frame row's light, red, green and blue planes, and its polynomial.
  std::array<std::array<const float*, 3>, kMaxTerms> light{};
  std::array<std::array<float, 4>, kMaxTerms> k{};
  std::array<const float*, 3> gain{};     // the mask's, or null
  const std::uint32_t* encode = nullptr;  // kEncodeSteps + 1 entries, 8-bit values
  std::array<std::uint32_t, 3> shifts{};  // red, green, blue
  std::uint32_t alpha = 0;
};

void draw_portable(const Row& row, std::size_t first, std::size_t end, std::uint32_t* out);

#if defined(__x86_64__)
#define GLIMBOR_LOOK_ROWS_AVX2 1
bool avx2_available();
// Columns first ... end - 1 in steps of 8; returns the first column it left undone.
std::size_t draw_avx2(const Row& row, std::size_t first, std::size_t end, std::uint32_t* out);
#endif

// The scan across: output column x is weights[t][x] times light[first[x] + t], t = 0, 1, 2.
// For eight columns at a time, base[x / 8] is the first of the eight light values their taps
// lie within, or kNoBase where they spread further (narrow pictures).
inline constexpr std::int32_t kNoBase = -1;
struct Across {
  std::size_t width = 0;
  const std::int32_t* first = nullptr;
  std::array<const float*, 3> weights{};
  const std::int32_t* base = nullptr;
};
void across_portable(const Across& a, std::size_t first, std::size_t end, const float* light,
                     float* out);
#if defined(GLIMBOR_LOOK_ROWS_AVX2)
// light: padded so that 8 values can be read from every base.
std::size_t across_avx2(const Across& a, const float* light, float* out);
#endif

inline void across(const Across& a, const float* light, float* out) {
  std::size_t done = 0;
#if defined(GLIMBOR_LOOK_ROWS_AVX2)
  if (avx2_available()) done = across_avx2(a, light, out);
#endif
  across_portable(a, done, a.width, light, out);
}

inline void draw(const Row& row, std::size_t width, std::uint32_t* out) {
  std::size_t done = 0;
#if defined(GLIMBOR_LOOK_ROWS_AVX2)
  if (avx2_available()) done = draw_avx2(row, 0, width, out);
#endif
  draw_portable(row, done, width, out);
}

}  // namespace glimbor::host::look_rows
