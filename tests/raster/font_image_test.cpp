// The font art's layout: what the show relies on when it cuts cells out of the sheet.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/assets.h"

namespace glimbor {
namespace {

constexpr int kW = 320;

// Each limit starts beyond the opposite side of the 26 x 50 cell, so the first glyph pixel
// replaces all four. Without one, right stays -1, which empty() tests; width() is meaningful only
// for a cell that is not empty.
struct Extent {
  int left = 26, right = -1, top = 50, bottom = -1;
  bool empty() const { return right < 0; }
  int width() const { return right - left + 1; }
};

// The limits are relative to the cell's corner, so a bottom of 49 is the cell's last line wherever
// the cell lies.
Extent cell_extent(int cx, int cy) {
  Extent e;
  for (int r = 0; r < 50; ++r) {
    for (int c = 0; c < 26; ++c) {
      if (assets::FontImage[(cy + r) * kW + cx + c] == 0) continue;
      e.left = std::min(e.left, c);
      e.right = std::max(e.right, c);
      e.top = std::min(e.top, r);
      e.bottom = std::max(e.bottom, r);
    }
  }
  return e;
}

TEST(FontImage, HoldsOnly0And255AndKeepsTheGapsEmpty) {
  for (std::uint8_t v : assets::FontImage) ASSERT_TRUE(v == 0 || v == 0xFF);
  for (int y : {0, 51, 102, 153}) {
    for (int x = 0; x < kW; ++x) ASSERT_EQ(assets::FontImage[y * kW + x], 0) << x << "," << y;
  }
  for (int y = 0; y < 154; ++y) {
    // Twelve cells of 26 columns end at column 312.
    for (int x = 312; x < kW; ++x) ASSERT_EQ(assets::FontImage[y * kW + x], 0) << x << "," << y;
  }
  // Nothing after the oval on the third row.
  for (int y = 103; y < 153; ++y) {
    for (int x = 156; x < kW; ++x) ASSERT_EQ(assets::FontImage[y * kW + x], 0) << x << "," << y;
  }
}

TEST(FontImage, GlyphsAreTallNarrowCapitalsOnTheBaseline) {
  const int tops[] = {1, 52, 103};
  int on_baseline = 0;
  int glyphs = 0;
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; i < (row < 2 ? 12 : 6); ++i) {
      const Extent e = cell_extent(26 * i, tops[row]);
      ASSERT_FALSE(e.empty()) << row << "," << i;
      EXPECT_GE(e.width(), 5) << row << "," << i;
      EXPECT_LE(e.width(), 25) << row << "," << i;
      ++glyphs;
      if (e.bottom == 49 && e.top <= 5) ++on_baseline;
    }
  }
  EXPECT_GE(on_baseline * 3, glyphs * 2);  // most letters
  // This glyph stays in the lower half, so the count above leaves it out.
  const Extent o = cell_extent(52, 52);
  EXPECT_GE(o.top, 26);
  EXPECT_EQ(o.bottom, 49);
  const Extent colon = cell_extent(104, 103);
  EXPECT_GE(colon.top, 19);
  EXPECT_LE(colon.bottom, 38);
  const Extent oval = cell_extent(130, 103);
  EXPECT_LE(oval.top, 5);
  EXPECT_EQ(oval.bottom, 49);
}

}  // namespace
}  // namespace glimbor
