/*
 * Compares lines and filled circles with fixed pixel positions, and the integer sine and cosine
 * tables with floating-point results. Lines are checked as complete sets of offsets, circles by
 * the rows and columns they cover, so a change of rounding by a single pixel shows up. The tables
 * are checked at every whole degree from 0 to 360.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "frame_fixture.h"

namespace glimbor {
namespace {

using testing::at;
using testing::range;

class Lines : public testing::FrameTest {};

TEST_F(Lines, PixelsOfEachCase) {
  struct Case {
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;
  };
  const Case cases[] = {
      {4, 4, 4, 4, {{4, 4}}},
      {10, 5, 3, 5, {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      // The single-precision slope 5/6 lies just below 5/6: the end falls one short.
      {0, 0, 6, 5, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 4}}},
      {6, 5, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 4}}},
      // Steep, into negative columns: -0.5 truncates to 0, -1.5 to -1.
      {2,
       20,
       -2,
       28,
       {{2, 20}, {1, 21}, {1, 22}, {0, 23}, {0, 24}, {0, 25}, {-1, 26}, {-1, 27}, {-2, 28}}},
      // A difference of 32768 wraps to -32768, whose absolute value stays negative: the axis
      // with no difference becomes the major one and the slope is 0, one pixel at the start.
      {100, 0, -32668, 0, {{100, 0}}},
      {0, 100, 0, -32668, {{0, 100}}},
  };
  for (const Case& c : cases) {
    buf.fill(0);
    // The colour 0x10F does not fit in a byte; the frame must receive its low byte, 0x0F.
    draw_line(static_cast<std::int16_t>(c.x0), static_cast<std::int16_t>(c.y0),
              static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1), 0x10F, buf);
    std::vector<std::pair<int, int>> expected;
    // A negative column runs back into the row before: column -1 of row 26 is column 319 of row
    // 25.
    for (auto [x, y] : c.pixels) expected.emplace_back(at(x, y), 0x0F);
    // written() lists bytes by rising offset, so the expected pixels must be in that order too.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written(), expected) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
  }
}

class Circles : public testing::FrameTest {};

TEST_F(Circles, RadiusTwentyRows) {
  fill_circle(160, 100, 20, 6, buf);
  EXPECT_EQ(rows(), range(80, 120));
  // The top row is a single pixel, one column left of the centre.
  EXPECT_EQ(columns(80), std::vector<int>{159});
  // The widest rows reach 20 columns left of the centre but only 18 right of it, 39 pixels in all.
  for (int y = 95; y <= 107; ++y) EXPECT_EQ(columns(y), range(140, 178)) << y;
  // Rounding toward minus infinity reaches further left than right.
  EXPECT_EQ(columns(100).front(), 140);
  EXPECT_EQ(columns(100).back(), 178);
  for (auto [offset, value] : written()) EXPECT_EQ(value, 6);
}

TEST_F(Circles, RadiusSeventeenAndZero) {
  fill_circle(50, 60, 17, 1, buf);
  EXPECT_EQ(rows(), range(43, 77));
  for (int y = 43; y <= 77; ++y) {
    const auto c = columns(y);
    ASSERT_FALSE(c.empty());
    // A row has no gap when its pixel count equals the distance from its first to its last column,
    // both included.
    EXPECT_EQ(static_cast<int>(c.size()), c.back() - c.front() + 1) << "gap on row " << y;
  }
  buf.fill(0);
  // A radius of 0 draws nothing, not even the centre.
  fill_circle(50, 60, 0, 1, buf);
  EXPECT_TRUE(written().empty());
}

TEST(SineTables, FollowTheFloorRuleAndTheStoredExceptions) {
  // At these angles 256 times the sine is a whole number, so the last bit of a floating-point
  // result decides whether the floor is that number or one less. The stored values go both ways,
  // 128 at 30 degrees but 127 at 150, so they are listed instead of computed. The cosine list
  // below follows the same rule.
  const std::map<int, int> sin_exceptions = {{0, 0},      {30, 128},   {90, 255},
                                             {150, 127},  {180, -1},   {210, -129},
                                             {270, -256}, {330, -128}, {360, 0}};
  const std::map<int, int> cos_exceptions = {{0, 256},    {60, 127},   {90, -1},
                                             {120, -129}, {180, -256}, {240, -128},
                                             {270, 0},    {300, 128},  {360, 255}};
  const double pi = std::acos(-1.0);
  for (int k = 0; k <= 360; ++k) {
    const double radians = k * pi / 180.0;
    const auto s = sin_exceptions.find(k);
    const auto c = cos_exceptions.find(k);
    EXPECT_EQ(IntSin[k], s != sin_exceptions.end()
                             ? s->second
                             : static_cast<int>(std::floor(256 * std::sin(radians))))
        << "sin " << k;
    EXPECT_EQ(IntCos[k], c != cos_exceptions.end()
                             ? c->second
                             : static_cast<int>(std::floor(256 * std::cos(radians))))
        << "cos " << k;
  }
  // Negative values show that the tables round down and do not truncate: 256 times the sine of 181
  // degrees is about -4.47 and is stored as -5.
  const std::pair<int, int> sin_rows[] = {{1, 4},    {3, 13},    {45, 181},  {89, 255},
                                          {181, -5}, {200, -88}, {201, -92}, {359, -5}};
  for (auto [k, v] : sin_rows) EXPECT_EQ(IntSin[k], v) << k;
  const std::pair<int, int> cos_rows[] = {{1, 255}, {91, -5}, {179, -256}, {350, 252}};
  for (auto [k, v] : cos_rows) EXPECT_EQ(IntCos[k], v) << k;
}

}  // namespace
}  // namespace glimbor
