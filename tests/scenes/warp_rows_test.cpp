// The feedback passes' inner loop in each form against the one-pixel-at-a-time rule, over random
// maps: runs that creep one byte or none per pixel (as the distortion map does), jumps, and
// offsets near both ends of the segment.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "scenes/scenes.h"
#include "scenes/warp_rows.h"

namespace glimbor {
namespace {

TEST(WarpRows, EveryFormMatchesTheRule) {
#if !defined(GLIMBOR_WARP_ROWS_SSSE3)
  GTEST_SKIP() << "only the portable form on this target";
#else
  if (!warp_rows::ssse3_available()) GTEST_SKIP() << "no SSSE3 on this processor";
  std::mt19937 rng(41);
  std::vector<std::uint8_t> src(65536);
  for (auto& b : src) b = static_cast<std::uint8_t>(rng());
  std::vector<std::uint16_t> map(65536);
  for (int trial = 0; trial < 400; ++trial) {
    // Start anywhere, near the segment's ends included; mostly creep, sometimes jump.
    auto s = static_cast<std::uint16_t>(trial % 4 == 0 ? 65536 - rng() % 700 : rng());
    for (auto& m : map) {
      const unsigned r = static_cast<unsigned>(rng() % 64);
      s = static_cast<std::uint16_t>(s + (r < 40 ? 1 : r < 60 ? 0 : r < 62 ? 320 : rng()));
      m = s;
    }
    const std::uint16_t distances[] = {1, 640, static_cast<std::uint16_t>(rng())};
    const auto distance = distances[trial % 3];
    const auto first = static_cast<std::uint16_t>(rng() % 32768);
    const auto end = static_cast<std::uint16_t>(first + rng() % 2000);
    std::vector<std::uint8_t> expected(65536, 0xAA);
    std::vector<std::uint8_t> got(65536, 0xAA);
    for (std::uint16_t i = first; i < end; ++i) {
      expected[i] = average_pixels(src[static_cast<std::uint16_t>(map[i] - distance)],
                                   src[static_cast<std::uint16_t>(map[i] + distance)]);
    }
    warp_rows::rows_ssse3(src.data(), got.data(), map.data(), first, end, distance);
    ASSERT_EQ(got, expected) << "trial " << trial;
    std::vector<std::uint8_t> portable(65536, 0xAA);
    warp_rows::rows_portable(src.data(), portable.data(), map.data(), first, end, distance);
    ASSERT_EQ(portable, expected) << "trial " << trial;
  }
#endif
}

}  // namespace
}  // namespace glimbor
