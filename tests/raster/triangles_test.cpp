#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace glimbor {
namespace {

using testing::at;
using testing::range;

class Triangles : public testing::FrameTest {
 protected:
  std::unique_ptr<FrameBuffer> texture_storage = std::make_unique<FrameBuffer>();
  FrameBuffer& texture = *texture_storage;

  void SetUp() override {
    // Distinct, non-zero texels: offset modulo 251, plus one.
    for (int i = 0; i < 65536; ++i) texture[i] = static_cast<std::uint8_t>(i % 251 + 1);
  }
};

TEST_F(Triangles, AllVerticesOnOneRowDrawNothing) {
  fill_triangle_flat(0.0f, 7, 10.0f, 7, 20.0f, 7, 3, buf);
  fill_triangle_gouraud(0, 7, 9, 10, 7, 9, 20, 7, 9, buf);
  fill_triangle_textured(0, 7, 10, 7, 20, 7, 0, 0, 5, 5, 9, 9, texture, buf);
  EXPECT_TRUE(written().empty());
}

TEST_F(Triangles, FlatFillsRowsTopToBottomInclusiveTheOthersStopAboveTheBottom) {
  // (0, 2), (0, 12), (10, 12): a flat bottom the flat filler draws and the others do not.
  fill_triangle_flat(0.0f, 2, 0.0f, 12, 10.0f, 12, 3, buf);
  EXPECT_EQ(rows(), range(3, 12));  // row 2 has length 0
  EXPECT_EQ(columns(12), range(0, 9));

  buf.fill(0);
  fill_triangle_gouraud(0, 2, 3, 0, 12, 3, 10, 12, 3, buf);
  EXPECT_EQ(rows(), range(3, 11));

  buf.fill(0);
  fill_triangle_textured(0, 2, 0, 12, 10, 12, 0, 0, 0, 0, 0, 0, texture, buf);
  EXPECT_EQ(rows(), range(3, 11));
}

TEST_F(Triangles, FlatTopRowBelongsToTheUpperEdge) {
  fill_triangle_flat(0.0f, 0, 10.0f, 0, 0.0f, 10, 3, buf);
  EXPECT_TRUE(columns(0).empty());
  EXPECT_EQ(columns(5), range(0, 4));
  EXPECT_EQ(rows(), range(1, 9));  // row 10: both ends at column 0
}

TEST_F(Triangles, FlatFillerTruncatesStartsAndNeverFillsTheLargerEnd) {
  // Starts truncate toward zero before the slope is added: row 30 ends at trunc(0 + 9.8) = 9,
  // not at trunc(-0.9 + 9.8) = 8.
  fill_triangle_flat(-0.9f, 20, 8.9f, 30, -0.9f, 30, 3, buf);
  EXPECT_EQ(columns(30), range(0, 8));
  EXPECT_EQ(columns(25), range(0, 3));
}

TEST_F(Triangles, GouraudFlatTopRowUsesTheLowerEdge) {
  // Top (10, 5), middle (0, 5): row 5 already runs on the edge M-B, from 0 to 9.
  fill_triangle_gouraud(10, 5, 4, 0, 5, 4, 5, 15, 4, buf);
  EXPECT_EQ(rows(), range(5, 14));
  EXPECT_EQ(columns(5), range(0, 9));
  // Row 10: XS = (0 + 64 x 5) >> 7 = 2, XL = (1280 - 64 x 5) >> 7 = 7.
  EXPECT_EQ(columns(10), range(2, 6));
}

TEST_F(Triangles, GouraudLosesRowZeroAndRowsFrom200NotColumns) {
  fill_triangle_gouraud(-5, 0, 8, 30, 0, 8, -5, 4, 8, buf);
  // Row 0 is refused; no horizontal clipping: columns -5 ... -1 of row 1 are the end of row 0.
  EXPECT_EQ(columns(0), range(315, 319));
  EXPECT_FALSE(columns(3).empty());
  EXPECT_TRUE(columns(4).empty());

  buf.fill(0);
  fill_triangle_gouraud(0, 195, 8, 20, 195, 8, 0, 230, 8, buf);
  EXPECT_EQ(rows(), range(195, 199));
  for (int i = 64000; i < 65536; ++i) ASSERT_EQ(buf[i], 0) << i;
}

TEST_F(Triangles, GouraudSpanColoursBothDirections) {
  for (const auto& [from, to] : {std::pair{10, 14}, std::pair{14, 10}}) {
    buf.fill(0);
    const auto c_from = static_cast<std::int16_t>(from == 10 ? 0 : 4);
    const auto c_to = static_cast<std::int16_t>(from == 10 ? 4 : 0);
    draw_gouraud_span(static_cast<std::int16_t>(from), c_from, static_cast<std::int16_t>(to), c_to,
                      7, buf);
    EXPECT_EQ(written(), (std::vector<std::pair<int, int>>{
                             {at(10, 7), 1}, {at(11, 7), 2}, {at(12, 7), 3}, {at(13, 7), 4}}));
  }
}

TEST_F(Triangles, GouraudSpanRefusalsAndWrap) {
  draw_gouraud_span(0, 5, 10, 5, 0, buf);
  draw_gouraud_span(0, 5, 10, 5, 200, buf);
  draw_gouraud_span(4, 5, 4, 9, 50, buf);
  EXPECT_TRUE(written().empty());
  // The accumulator is 16 bits: 255 and one more step gives 0.
  draw_gouraud_span(0, 254, 3, 257, 9, buf);
  EXPECT_EQ(buf[at(0, 9)], 255);
  EXPECT_EQ(buf[at(1, 9)], 0);
  EXPECT_EQ(buf[at(2, 9)], 1);
  EXPECT_EQ(buf[at(3, 9)], 0);
}

TEST_F(Triangles, TexturedSpanCases) {
  // One pixel: column 5 from texel (u_from, v_from); equal ends draw nothing.
  draw_textured_span(5, 6, 10, 7, 2, 99, 99, texture, buf);
  draw_textured_span(20, 20, 10, 7, 2, 99, 99, texture, buf);
  EXPECT_EQ(written(), (std::vector<std::pair<int, int>>{{at(5, 10), texture[at(7, 2)]}}));

  // Four pixels over u 0 ... 8 read columns 0, 2, 4, 6; reversed ends read the same.
  for (bool reversed : {false, true}) {
    buf.fill(0);
    if (reversed) {
      draw_textured_span(4, 0, 0, 8, 0, 0, 0, texture, buf);
    } else {
      draw_textured_span(0, 4, 0, 0, 0, 8, 0, texture, buf);
    }
    EXPECT_EQ(written(), (std::vector<std::pair<int, int>>{
                             {0, texture[0]}, {1, texture[2]}, {2, texture[4]}, {3, texture[6]}}));
  }

  // Rows 0 ... 199 only.
  buf.fill(0);
  draw_textured_span(0, 4, -1, 0, 0, 8, 0, texture, buf);
  draw_textured_span(0, 4, 200, 0, 0, 8, 0, texture, buf);
  EXPECT_TRUE(written().empty());
}

TEST_F(Triangles, TexturedSpanWrapsIn16Bits) {
  // U = 1020 x 64 passes 65535 after four steps: the columns wrap to 0.
  draw_textured_span(0, 8, 3, 1020, 0, 1028, 0, texture, buf);
  const int expected_columns[] = {1020, 1021, 1022, 1023, 0, 1, 2, 3};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(buf[at(k, 3)], texture[expected_columns[k]]) << k;
  // (600 - 0) x 64 wraps to -27136 in 16 bits: the second texel is at column 51968 >> 6 = 812.
  draw_textured_span(0, 2, 4, 0, 0, 600, 0, texture, buf);
  EXPECT_EQ(buf[at(0, 4)], texture[0]);
  EXPECT_EQ(buf[at(1, 4)], texture[812]);
  // Texel rows wrap too: row 205 is offset 64.
  draw_textured_span(0, 1, 5, 0, 205, 0, 205, texture, buf);
  EXPECT_EQ(buf[at(0, 5)], texture[64]);
  // A one-pixel row takes texel (u, v) directly, without the 10.6 form that would lose u = 1030.
  draw_textured_span(0, 1, 6, 1030, 0, 0, 0, texture, buf);
  EXPECT_EQ(buf[at(0, 6)], texture[1030]);
}

TEST_F(Triangles, TexturedSpanLongRowsAndTheSegmentEnd) {
  // 100 pixels over u 0 ... 50 and v 0 ... 25: steps of 32 and 16 in 10.6, so pixel k reads
  // column k / 2 of row k / 4, across every block the row is worked in.
  draw_textured_span(10, 110, 20, 0, 0, 50, 25, texture, buf);
  EXPECT_EQ(columns(20), range(10, 109));
  for (int k = 0; k < 100; ++k) ASSERT_EQ(buf[at(10 + k, 20)], texture[at(k / 2, k / 4)]) << k;
  EXPECT_EQ(written().size(), 100u);

  // A row that starts at offset 65530 goes on at offset 0.
  buf.fill(0);
  draw_textured_span(1850, 1870, 199, 0, 0, 20, 0, texture, buf);
  for (int k = 0; k < 20; ++k) {
    ASSERT_EQ(buf[static_cast<std::uint16_t>(65530 + k)], texture[k]) << k;
  }
  EXPECT_EQ(written().size(), 20u);
}

TEST_F(Triangles, TexturedTriangleWithMatchingCoordinatesCopiesTheTexture) {
  fill_triangle_textured(0, 0, 16, 0, 0, 16, 0, 0, 16, 0, 0, 16, texture, buf);
  EXPECT_EQ(rows(), range(0, 15));
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(columns(y), range(0, 15 - y)) << y;
    for (int x = 0; x < 16 - y; ++x) ASSERT_EQ(buf[at(x, y)], texture[at(x, y)]) << x << "," << y;
  }
}

TEST_F(Triangles, TexturedTriangleKeepsRowZeroAndLosesRowsFrom200) {
  fill_triangle_textured(0, -3, 10, -3, 0, 3, 0, 0, 0, 0, 0, 0, texture, buf);
  EXPECT_EQ(rows(), range(0, 2));
  buf.fill(0);
  fill_triangle_textured(0, 190, 40, 190, 0, 260, 0, 0, 0, 0, 0, 0, texture, buf);
  EXPECT_EQ(rows(), range(190, 199));
}

}  // namespace
}  // namespace glimbor
