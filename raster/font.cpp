// The bitmap font: 26 x 50 glyph cells cut out of FontImage and painted in one colour.
#include <algorithm>
#include <cstring>

#include "assets/assets.h"
#include "raster/raster.h"

namespace glimbor {

std::array<GlyphOrigin, 30> GlyphOrigins{};

namespace {

constexpr int kGlyphsPerRow = 12;
constexpr std::array<std::int16_t, 3> kCellRowTops = {1, 52, 103};
constexpr int kGlyphExclaim = 27;
constexpr int kGlyphQuestion = 28;
constexpr int kGlyphColon = 29;
constexpr int kNoGlyph = -1;
constexpr int kLineWidth = 320;
constexpr std::int8_t kModeCentred = 1;
constexpr std::int8_t kModeShadowed = 2;
constexpr std::int16_t kShadowOffset = 2;

// The font sheet in a segment of its own, so that cells are cut with the same 16-bit offsets as
// from any 320-wide image.
const FrameBuffer& font_segment() {
  static const FrameBuffer segment = [] {
    FrameBuffer s{};
    std::copy(assets::FontImage.begin(), assets::FontImage.end(), s.begin());
    return s;
  }();
  return segment;
}

// The packed cell of each glyph, cut once for the origin it was cut from: the sheet never
// changes, so a cell is cut again only when its glyph's origin has been changed.
struct CutCell {
  bool cut = false;
  GlyphOrigin origin;
  std::array<std::uint8_t, kGlyphWidth * kGlyphHeight> bytes;
};

const std::array<std::uint8_t, kGlyphWidth * kGlyphHeight>& glyph_cell(int g) {
  static std::array<CutCell, std::tuple_size_v<decltype(GlyphOrigins)>> cells;
  CutCell& c = cells[g];
  const GlyphOrigin o = GlyphOrigins[g];
  if (!c.cut || c.origin.x != o.x || c.origin.y != o.y) {
    grab_rect(c.bytes, o.x, o.y, kGlyphWidth, kGlyphHeight, font_segment());
    c.cut = true;
    c.origin = o;
  }
  return c.bytes;
}

int glyph_number(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 126) return ch - 'a';
  if (ch == '!') return kGlyphExclaim;
  if (ch == '?') return kGlyphQuestion;
  if (ch == ':') return kGlyphColon;
  return kNoGlyph;
}

}  // namespace

void init_glyph_table() {
  for (int g = 0; g < 26; ++g) {
    const int row = g / kGlyphsPerRow;
    GlyphOrigins[g] = {static_cast<std::int16_t>(kGlyphWidth * (g % kGlyphsPerRow)),
                       kCellRowTops[row]};
  }
  // Glyph 26 keeps its (0, 0); the punctuation follows y and z on the third cell row.
  GlyphOrigins[kGlyphExclaim] = {2 * kGlyphWidth, kCellRowTops[2]};
  GlyphOrigins[kGlyphQuestion] = {3 * kGlyphWidth, kCellRowTops[2]};
  GlyphOrigins[kGlyphColon] = {4 * kGlyphWidth, kCellRowTops[2]};
}

void draw_glyph(std::uint8_t ch, std::int16_t x, std::int16_t y, std::uint8_t colour,
                FrameBuffer& buf) {
  const int g = glyph_number(ch);
  if (g == kNoGlyph) return;
  blit_mask_colour(glyph_cell(g), x, y, kGlyphWidth, kGlyphHeight, buf, colour, 0);
}

// A centred text longer than 12 characters starts left of column 0 as the formula puts it; its
// first cells then land at the right end of the rows above, inside the buffer.
void draw_text(const char* text, std::int16_t x, std::int16_t y, FrameBuffer& buf,
               std::uint8_t colour, std::int8_t mode) {
  if (mode >= kModeCentred) {
    const auto length = static_cast<std::int16_t>(std::strlen(text));
    x = static_cast<std::int16_t>((kLineWidth - kGlyphWidth * length) / 2);
  }
  for (const char* p = text; *p != '\0'; ++p) {
    const auto ch = static_cast<std::uint8_t>(*p);
    if (mode == kModeShadowed) {
      draw_glyph(ch, static_cast<std::int16_t>(x + kShadowOffset),
                 static_cast<std::int16_t>(y + kShadowOffset), 0, buf);
    }
    draw_glyph(ch, x, y, colour, buf);
    x = static_cast<std::int16_t>(x + kGlyphWidth);
  }
}

}  // namespace glimbor
