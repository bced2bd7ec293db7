/*
 * Compares drawn glyphs and text pixel by pixel with the font sheet they are cut from. SetUp
 * rebuilds the global table of cell origins, which one test changes; draw_glyph finds a
 * character's 26 x 50 cell through that table, and draw_text sets glyphs side by side. The
 * placement test therefore builds its expected frame with draw_glyph and relies on the glyph tests
 * for the shapes.
 */
#include <gtest/gtest.h>

#include <string>

#include "assets/assets.h"
#include "frame_fixture.h"

namespace glimbor {
namespace {

using testing::at;

// Positions off the sheet count as blank, so a caller may ask for pixels left of or above a cell,
// as the shadow test does with column -7.
bool sheet_pixel(int x, int y) {
  return x >= 0 && x < 320 && y >= 0 && y < 154 && assets::FontImage[y * 320 + x] != 0;
}

class Font : public testing::FrameTest {
 protected:
  void SetUp() override { init_glyph_table(); }

  // Every pixel of the 26 x 50 area at (x, y) of the frame: the colour where the sheet cell at
  // (cx, cy) has a glyph pixel, the background value elsewhere.
  void expect_cell(int x, int y, int cx, int cy, int colour, int background) const {
    for (int r = 0; r < 50; ++r) {
      for (int c = 0; c < 26; ++c) {
        const int expected = sheet_pixel(cx + c, cy + r) ? colour : background;
        ASSERT_EQ(buf[at(x + c, y + r)], expected)
            << "cell " << cx << "," << cy << " at " << c << "," << r;
      }
    }
  }
};

TEST_F(Font, GlyphTableOrigins) {
  for (int g = 0; g < 12; ++g) {
    EXPECT_EQ(GlyphOrigins[g].x, 26 * g);
    EXPECT_EQ(GlyphOrigins[g].y, 1);
    EXPECT_EQ(GlyphOrigins[g + 12].x, 26 * g);
    EXPECT_EQ(GlyphOrigins[g + 12].y, 52);
  }
  // Each row is entry, x, y. Entry 26 is the sheet's corner, one line above the cell of 'a'.
  const int tail[][3] = {{24, 0, 103},  {25, 26, 103}, {26, 0, 0},
                         {27, 52, 103}, {28, 78, 103}, {29, 104, 103}};
  for (const auto& t : tail) {
    EXPECT_EQ(GlyphOrigins[t[0]].x, t[1]) << t[0];
    EXPECT_EQ(GlyphOrigins[t[0]].y, t[2]) << t[0];
  }
}

TEST_F(Font, EachCharacterDrawsItsCellOrNothing) {
  struct Case {
    char ch;
    int cx, cy;  // the sheet cell, or -1 for no glyph
  };
  // The characters '{' to '~' follow 'z' in ASCII and use entries 26 to 29; '!', '?' and ':' show
  // the same cells as '|', '}' and '~'. For '{' that means a blank line, then 'a' one line lower
  // without its last line.
  const Case cases[] = {{'a', 0, 1},     {'l', 286, 1},  {'m', 0, 52},   {'x', 286, 52},
                        {'y', 0, 103},   {'z', 26, 103}, {'!', 52, 103}, {'?', 78, 103},
                        {':', 104, 103}, {'{', 0, 0},    {'|', 52, 103}, {'}', 78, 103},
                        {'~', 104, 103}, {'A', -1, -1},  {'Z', -1, -1},  {'0', -1, -1},
                        {' ', -1, -1},   {'.', -1, -1}};
  for (const Case& c : cases) {
    buf.fill(0);
    draw_glyph(static_cast<std::uint8_t>(c.ch), 30, 40, 200, buf);
    if (c.cx < 0) {
      EXPECT_TRUE(written().empty()) << c.ch;
    } else {
      SCOPED_TRACE(std::string(1, c.ch));
      expect_cell(30, 40, c.cx, c.cy, 200, 0);
    }
  }
}

// A glyph drawn once and then given another origin draws the cell at its new origin.
TEST_F(Font, ChangedOriginIsCutAgain) {
  draw_glyph('a', 30, 40, 200, buf);
  GlyphOrigins[0] = {130, 103};
  buf.fill(0);
  draw_glyph('a', 30, 40, 200, buf);
  // The drawing is already in buf, so restoring the table here does not affect the check below,
  // and the next draw must find the first cell again.
  init_glyph_table();
  expect_cell(30, 40, 130, 103, 200, 0);
  buf.fill(0);
  draw_glyph('a', 30, 40, 200, buf);
  expect_cell(30, 40, 0, 1, 200, 0);
}

TEST_F(Font, TextPlacementByMode) {
  struct Case {
    const char* text;
    int mode;
    int first_x;
  };
  // Positive modes start at 160 - 13 x length, spaces included: seven characters give 160 - 91 =
  // 69. Zero and negative modes keep the given x of 17.
  const Case cases[] = {{"ab", 1, 134}, {"haired font!", 1, 4}, {"w h a t", 1, 69},
                        {"ab", 3, 134}, {"ab", 127, 134},       {"ab", 0, 17},
                        {"ab", -1, 17}, {"ab", -128, 17}};
  for (const Case& c : cases) {
    buf.fill(0);
    draw_text(c.text, 17, 30, buf, 44, static_cast<std::int8_t>(c.mode));
    FrameBuffer expected{};
    int x = c.first_x;
    for (const char* p = c.text; *p != 0; ++p, x += 26) {
      draw_glyph(static_cast<std::uint8_t>(*p), static_cast<std::int16_t>(x), 30, 44, expected);
    }
    EXPECT_TRUE(expected == buf) << c.text << " mode " << c.mode;
  }
}

TEST_F(Font, ShadowModeDrawsColourZeroTwoPixelsRightAndDown) {
  // The background must differ from 0, or the shadow could not be seen.
  fill_block(buf.data(), 9, 64000);
  draw_text("a", 0, 20, buf, 255, 2);
  const int x = 147;  // 160 - 13
  for (int y = 10; y < 80; ++y) {
    for (int c = 140; c < 180; ++c) {
      const bool glyph = sheet_pixel(c - x, y - 20 + 1) && y - 20 < 50 && c - x < 26 && y >= 20;
      const bool shadow =
          sheet_pixel(c - x - 2, y - 22 + 1) && y - 22 < 50 && c - x - 2 < 26 && y >= 22;
      // Where the two overlap, the glyph covers its shadow.
      const int expected = glyph ? 255 : (shadow ? 0 : 9);
      ASSERT_EQ(buf[at(c, y)], expected) << c << "," << y;
    }
  }
}

TEST_F(Font, GlyphsAreClippedAboveAndBelowTheFrame) {
  // Fifty rows from -60 end at -11, above the frame.
  draw_text("abc", 0, -60, buf, 5, 0);
  EXPECT_TRUE(written().empty());

  // Glyph row 20 lands on frame row 0 and the last one on row 29.
  draw_glyph('b', 40, -20, 5, buf);
  for (int r = 0; r < 50; ++r) {
    for (int c = 0; c < 26; ++c) {
      const int y = r - 20;
      if (y < 0) continue;
      ASSERT_EQ(buf[at(40 + c, y)], sheet_pixel(26 + c, 1 + r) ? 5 : 0) << c << "," << r;
    }
  }
  for (int y = 30; y < 200; ++y) ASSERT_TRUE(columns(y).empty()) << y;

  buf.fill(0);
  // Only the first 20 glyph rows fit above the end of the frame.
  draw_glyph('h', 100, 180, 5, buf);
  for (int i = 64000; i < 65536; ++i) ASSERT_EQ(buf[i], 0);
  EXPECT_FALSE(columns(199).empty());
}

}  // namespace
}  // namespace glimbor
