/*
 * Draws blocks, pixels, spans and squares into the fixture's frame and compares the painted bytes
 * with offsets worked out by hand. The frame is one 65536-byte segment with 320 bytes to a row, so
 * a column left of 0 belongs to the row above and an offset past the end goes on at 0. The
 * unclipped calls are expected to follow that wrap, the clipped ones to stay within rows 1 ... 199
 * and columns 0 ... 319. Tests with several cases clear the frame between them, because the checks
 * look at everything painted so far.
 */
#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace glimbor {
namespace {

using testing::at;
using testing::range;

class Spans : public testing::FrameTest {};

TEST(AbsValue, KeepsTheMostNegativeValue) {
  EXPECT_EQ(abs_value(5), 5);
  EXPECT_EQ(abs_value(-5), 5);
  EXPECT_EQ(abs_value(0), 0);
  // 32768 does not fit in 16 bits, so the most negative value comes back negative and a caller
  // cannot count on a result of 0 or more.
  EXPECT_EQ(abs_value(-32768), -32768);
}

TEST_F(Spans, CopyBlockMovesWholeWordsOnly) {
  FrameBuffer src{};
  for (int i = 0; i < 8; ++i) src[i] = static_cast<std::uint8_t>(i + 1);
  // Five bytes are two words and one byte over: offsets 0 ... 3 are copied and the source value 5
  // is left behind.
  copy_block(buf.data(), src.data(), 5);
  EXPECT_EQ(written(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
}

TEST_F(Spans, FillBlockFillsEveryByteOfAnOddCount) {
  fill_block(buf.data(), 9, 65531);
  EXPECT_EQ(written().size(), 65531u);
  EXPECT_EQ(buf[65530], 9);
  EXPECT_EQ(buf[65531], 0);
}

TEST_F(Spans, PixelsStoreTheLowByteAndReadBack) {
  // The offset is 2 x 320 + 3 = 643, and 0x1AB loses its high part.
  put_pixel(3, 2, 0x1AB, buf);
  EXPECT_EQ(buf[643], 0xAB);
  EXPECT_EQ(get_pixel(3, 2, buf), 0xAB);
  // Left of column 0 is the end of the row above.
  put_pixel(-1, 2, 7, buf);
  EXPECT_EQ(get_pixel(319, 1, buf), 7);
}

struct SpanCase {
  int x, y, length;
  int first_offset, count;  // the bytes the span must cover
};

TEST_F(Spans, DrawSpanCoversTheColumnsItsLengthNames) {
  const SpanCase cases[] = {
      {10, 5, 3, at(10, 5), 3},   // columns 10 ... 12
      {10, 5, -3, at(7, 5), 3},   // columns 7 ... 9, x itself not drawn
      {10, 5, 0, 0, 0},           // nothing
      {-3, 5, 5, at(317, 4), 5},  // left of column 0 ends on the row above
      {0, 204, 800, 65280, 800},  // past the segment's end it goes on at offset 0
  };
  for (const SpanCase& c : cases) {
    buf.fill(0);
    draw_span(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y),
              static_cast<std::int16_t>(c.length), 0x105, buf);
    const auto w = written();
    // The right count together with the right bytes below proves that nothing else was painted.
    ASSERT_EQ(static_cast<int>(w.size()), c.count) << c.x << "," << c.y << "," << c.length;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(buf[static_cast<std::uint16_t>(c.first_offset + i)], 5);
    }
  }
}

TEST_F(Spans, DrawSpanClippedKeepsToRowsOneTo199AndTheColumns) {
  struct Case {
    int x, y, length;
    std::vector<int> columns;
  };
  const Case cases[] = {
      {10, 0, 5, {}},    // row 0 is refused
      {10, 200, 5, {}},  // below the frame
      {10, 199, 2, {10, 11}},
      {315, 10, 10, range(315, 319)},
      {-3, 10, 5, {0, 1}},
      {-3, 10, 3, {}},
      {0, 10, 1, {0}},
      {320, 10, 5, {}},
      {5, 10, -10, range(0, 4)},
      {0, 10, 0, {}},
  };
  for (const Case& c : cases) {
    buf.fill(0);
    draw_span_clipped(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y),
                      static_cast<std::int16_t>(c.length), 3, buf);
    // Row 200 is not a frame row, so that case looks at row 199; the total below shows that
    // nothing landed elsewhere.
    const int row = c.y < 200 ? c.y : 199;
    EXPECT_EQ(columns(row), c.columns) << c.x << "," << c.y << "," << c.length;
    EXPECT_EQ(written().size(), c.columns.size()) << c.x << "," << c.y << "," << c.length;
  }
}

TEST_F(Spans, RampFallsLeftToRightWhateverTheLengthSign) {
  draw_ramp_span(0, 3, 4, 1, buf);
  const std::vector<int> expected = {1, 0, 255, 254};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(buf[at(i, 3)], expected[i]);
  FrameBuffer other{};
  // Columns 0 ... 3 again, named from the right end: the colour still belongs to the leftmost
  // pixel.
  draw_ramp_span(4, 3, -4, 1, other);
  EXPECT_EQ(other, buf);
  draw_ramp_span(50, 3, 0, 9, buf);
  EXPECT_EQ(other, buf);
}

TEST_F(Spans, SquaresAndClippedSquares) {
  fill_square(2, 3, 3, 4, buf);
  EXPECT_EQ(rows(), range(3, 5));
  for (int y = 3; y <= 5; ++y) EXPECT_EQ(columns(y), range(2, 4));
  EXPECT_EQ(written().size(), 9u);

  buf.fill(0);
  fill_square(2, 3, 0, 4, buf);
  fill_square(2, 3, -2, 4, buf);
  // The end row -32768 + -1 wraps to 32767: still nothing.
  fill_square(0, -32768, -1, 7, buf);
  fill_square_clipped(5, -32768, -1, 7, buf);
  fill_square_clipped(5, 10, 0, 7, buf);
  EXPECT_TRUE(written().empty());

  // The clipped form loses row 0 and everything left of column 0.
  fill_square_clipped(-1, -1, 4, 4, buf);
  EXPECT_EQ(rows(), range(1, 2));
  EXPECT_EQ(columns(1), range(0, 2));
  EXPECT_EQ(written().size(), 6u);
}

}  // namespace
}  // namespace glimbor
