// The viewer's palette, texture, fitting per render mode and overlay font.
#include "host/viewer/view_look.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "hal/hal.h"

namespace glimbor::host {
namespace {

// VGA palette registers hold six bits per component, so full brightness is 63 and not 255.
constexpr int kDacTop = 63;
constexpr int kPaletteEntries = 256;
constexpr std::uint8_t kWireColour = 15;  // the renderer draws wireframes in colour 15
// Counted from entry 16, the bands fall on entries 23, 31, 39 and so on, the last one on 255.
constexpr int kBandEvery = 8;
constexpr double kBandDarkening = 0.78;

// Flat shade is (doubled area >> 6) + base: the largest face facing the viewer reaches about
// the top of the ramp. Coordinates stay far from the 16-bit limit.
constexpr int kAreaShift = 6;
// Added to the base of 16 this aims at shade 251, which leaves a small margin below 255, the last
// palette entry.
constexpr double kTopFlatShade = 235;
constexpr std::uint8_t kFlatBase = kFirstShade;
constexpr double kLargestRadius = 8000;
// Gouraud shade is ((z + base) >> 1) - 200, low byte: depths -230 ... 230 with base 167 give
// 24 ... 254, near faces light.
constexpr double kGouraudRadius = 230;
// At depth -230 the sum -63 halves to -32, less 200 is -232, and its low byte is 24; at depth 230
// the sum 397 halves to 198, less 200 is -2, and its low byte is 254. Changing the base or the
// radius alone moves these ends and can make the shades wrap inside the model.
constexpr std::uint8_t kGouraudBase = 167;

constexpr int kOutlineTexels = 7;
// This must not be a band entry, or the outline would be darkened: 40 - 16 is 24, which leaves
// remainder 0, not 7.
constexpr std::uint8_t kOutlineShade = 40;
constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 7;
// Five glyph columns and one spare, which the shadow of the glyph may fill without touching the
// next character.
constexpr int kAdvance = 6;

struct Glyph {
  char ch;
  // For example, the top row of 'A' is 14, binary 01110, which sets the three middle columns.
  std::array<std::uint8_t, kGlyphRows> rows;  // bit 4 is the leftmost column
};

// clang-format off
constexpr Glyph kGlyphs[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'.', {0, 0, 0, 0, 0, 12, 12}},      {',', {0, 0, 0, 0, 12, 4, 8}},
    {':', {0, 12, 12, 0, 12, 12, 0}},    {'-', {0, 0, 0, 31, 0, 0, 0}},
    {'_', {0, 0, 0, 0, 0, 0, 31}},       {'/', {1, 1, 2, 4, 8, 16, 16}},
    {'(', {2, 4, 8, 8, 8, 4, 2}},        {')', {8, 4, 2, 2, 2, 4, 8}},
    {'+', {0, 4, 4, 31, 4, 4, 0}},       {'=', {0, 0, 31, 0, 31, 0, 0}},
};
// clang-format on

const Glyph* glyph_of(char c) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char holds for bytes above 127 where char is signed.
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& g : kGlyphs) {
    if (g.ch == up) return &g;
  }
  // A space ends up here too: the caller draws nothing for it but still moves on.
  return nullptr;
}

void draw_glyph_at(FrameBuffer& buf, int x, int y, const Glyph& g, std::uint8_t colour) {
  for (int r = 0; r < kGlyphRows; ++r) {
    for (int c = 0; c < kGlyphColumns; ++c) {
      const int px = x + c;
      const int py = y + r;
      if ((g.rows[r] >> (kGlyphColumns - 1 - c) & 1) == 0) continue;
      // Clipping is per pixel, so text running off the right edge is cut there; without the column
      // test, column 320 would land in column 0 of the next row.
      if (px < 0 || px >= 320 || py < 0 || py >= 200) continue;
      buf[static_cast<std::size_t>(py * 320 + px)] = colour;
    }
  }
}

// The first test keeps the fixed colours below the ramp out of the banding.
bool is_band(int entry) {
  return entry >= kFirstShade && (entry - kFirstShade) % kBandEvery == kBandEvery - 1;
}

std::uint8_t dac(double v) {
  return static_cast<std::uint8_t>(std::clamp<long>(std::lround(v), 0, kDacTop));
}

}  // namespace

// Area grows with the square of the radius, so the flat mode takes a square root: a unit area of 2
// gives sqrt(235 * 64 / 2), a radius of about 87. Models of tiny faces would ask for huge radii
// and are held at 8000. With no area to measure, mode 1 falls through to the plain screen radius.
ModeFit mode_fit(std::uint8_t mode, double largest_doubled_area_at_radius_one) {
  if (mode == 1 && largest_doubled_area_at_radius_one > 0) {
    const double wanted = kTopFlatShade * (1 << kAreaShift);
    const double radius = std::sqrt(wanted / largest_doubled_area_at_radius_one);
    return {std::clamp(radius, 1.0, kLargestRadius), kFlatBase};
  }
  if (mode == 2) return {kGouraudRadius, kGouraudBase};
  return {kScreenRadius, kFlatBase};
}

void set_view_palette() {
  for (int i = 0; i < kPaletteEntries; ++i) {
    double r = 0, g = 0, b = 0;
    if (i >= kFirstShade) {
      // Dark slate blue up to warm white.
      const double t = static_cast<double>(i - kFirstShade) / (kPaletteEntries - 1 - kFirstShade);
      const double light = 0.12 + 0.88 * std::pow(t, 0.9);
      r = kDacTop * light * (0.55 + 0.45 * t);
      g = kDacTop * light * (0.65 + 0.33 * t);
      b = kDacTop * light * (0.95 - 0.12 * t);
      // Entry 255 is itself a band, so its red drops from 63 to 49 and the lightest entry is 254.
      if (is_band(i)) {
        r *= kBandDarkening;
        g *= kBandDarkening;
        b *= kBandDarkening;
      }
    } else if (i == kTextColour) {
      r = kDacTop, g = 56, b = 20;
    } else if (i == kWireColour) {
      r = g = b = kDacTop;
    }
    set_dac_entry(static_cast<std::uint8_t>(i), dac(r), dac(g), dac(b));
  }
}

void fill_view_texture(FrameBuffer& texture) {
  // Texels beyond the diagonal keep the outline shade, so a lookup just past the edge still finds
  // the outline's colour.
  texture.fill(kOutlineShade);
  for (int v = 0; v <= kTextureSpan; ++v) {
    for (int u = 0; u + v <= kTextureSpan; ++u) {
      const bool outline =
          u < kOutlineTexels || v < kOutlineTexels || u + v > kTextureSpan - kOutlineTexels;
      // Light at corner a, darker toward the far edge.
      const double t = static_cast<double>(u + v) / kTextureSpan;
      auto shade = static_cast<std::uint8_t>(250 - std::lround(150 * t));
      // At u + v = 16 the ramp gives 231, a band entry, and 230 is stored instead. One step down
      // is enough, since bands are eight entries apart.
      if (is_band(shade)) --shade;  // the bands are for depth; the texture keeps a smooth ramp
      texture[static_cast<std::size_t>(v * 320 + u)] = outline ? kOutlineShade : shade;
    }
  }
}

const char* mode_name(std::uint8_t mode) {
  switch (mode) {
    case 0:
      return "wireframe";
    case 1:
      return "flat by area";
    case 2:
      return "gouraud by depth";
    case 3:
      return "textured";
    case 4:
      return "one colour";
    default:
      return "none";
  }
}

void draw_small_text(FrameBuffer& buf, int x, int y, const std::string& text) {
  for (const char c : text) {
    if (const Glyph* g = glyph_of(c)) {
      // The shadow goes first, so that the glyph covers it where the two overlap.
      draw_glyph_at(buf, x + 1, y + 1, *g, kShadowColour);
      draw_glyph_at(buf, x, y, *g, kTextColour);
    }
    x += kAdvance;
  }
}

}  // namespace glimbor::host
