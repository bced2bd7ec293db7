// The VGA BIOS default palette: the 16 EGA colours, a 16-step grey scale, nine rings of 24 hues
// (three intensities, each at three saturations) and eight black entries.
#include <cstddef>

#include "pc/dac.h"

namespace glimbor::pc {

namespace {

using Palette = std::array<std::uint8_t, 768>;

constexpr std::uint8_t kEga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                      {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
constexpr std::uint8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
// Per ring the five component levels from the low (unsaturated) to the high value.
constexpr std::uint8_t kRingLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};

constexpr std::size_t kRingStart = 32;
constexpr std::size_t kHuesPerRing = 24;

// Hue h of a ring goes blue, magenta, red, yellow, green, cyan and back towards blue.
void put_hue(Palette& p, std::size_t entry, const std::uint8_t (&l)[5], int h) {
  std::uint8_t r = 0, g = 0, b = 0;
  if (h <= 4) {
    r = l[h], g = l[0], b = l[4];
  } else if (h <= 8) {
    r = l[4], g = l[0], b = l[8 - h];
  } else if (h <= 12) {
    r = l[4], g = l[h - 8], b = l[0];
  } else if (h <= 16) {
    r = l[16 - h], g = l[4], b = l[0];
  } else if (h <= 20) {
    r = l[0], g = l[4], b = l[h - 16];
  } else {
    r = l[0], g = l[24 - h], b = l[4];
  }
  p[entry * 3] = r;
  p[entry * 3 + 1] = g;
  p[entry * 3 + 2] = b;
}

Palette make_default() {
  Palette p{};
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t c = 0; c < 3; ++c) p[i * 3 + c] = kEga[i][c];
    for (std::size_t c = 0; c < 3; ++c) p[(16 + i) * 3 + c] = kGrey[i];
  }
  for (std::size_t ring = 0; ring < 9; ++ring) {
    for (std::size_t h = 0; h < kHuesPerRing; ++h) {
      put_hue(p, kRingStart + ring * kHuesPerRing + h, kRingLevels[ring], static_cast<int>(h));
    }
  }
  return p;  // entries 248-255 stay black
}

}  // namespace

const Palette& default_vga_palette() {
  static const Palette palette = make_default();
  return palette;
}

}  // namespace glimbor::pc
