/*
 * Copies small byte images to and from a frame buffer and compares the outcome with the bytes read
 * back. The buffer starts at zero and is cleared between draws that are read with written() or
 * rows(), because both look for non-zero bytes. Where untouched pixels or a drawn zero matter, the
 * frame is first filled with another value. Plain images are packed, with row r, column c at r *
 * width + c, while image records hold two-byte pixels behind a header.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frame_fixture.h"

namespace glimbor {
namespace {

using testing::at;
using testing::range;

class Blits : public testing::FrameTest {};

TEST_F(Blits, BlitRectCopiesPackedRowsOfAnOddWidth) {
  const std::vector<std::uint8_t> image = {1, 2, 3, 4, 5, 6};
  blit_rect(image, 10, 20, 3, 2, buf);
  EXPECT_EQ(written(), (std::vector<std::pair<int, int>>{{at(10, 20), 1},
                                                         {at(11, 20), 2},
                                                         {at(12, 20), 3},
                                                         {at(10, 21), 4},
                                                         {at(11, 21), 5},
                                                         {at(12, 21), 6}}));
}

TEST_F(Blits, PackedImagesShorterThanTheirSizeAreUsedAsFarAsTheyReach) {
  const std::vector<std::uint8_t> image = {1, 2, 3, 4, 5};
  // Twelve pixels are asked for and five are given, so the last one drawn is at column 1 of row 1.
  blit_rect(image, 0, 0, 3, 4, buf);
  EXPECT_EQ(written().size(), 5u);
  EXPECT_EQ(buf[at(1, 1)], 5);
  buf.fill(0);
  blit_mask_colour(image, 0, 0, 3, 4, buf, 9, 0);
  EXPECT_EQ(written().size(), 5u);
  buf.fill(0);
  blit_rect_keyed(image, 0, 0, 3, 4, buf, 0);
  EXPECT_EQ(written().size(), 5u);

  fill_block(buf.data(), 7, 64000);
  // The rectangle has six pixels but the vector holds four, so the grab must stop when it is full.
  std::vector<std::uint8_t> grabbed(4, 0);
  grab_rect(grabbed, 0, 0, 3, 2, buf);
  EXPECT_EQ(grabbed, (std::vector<std::uint8_t>{7, 7, 7, 7}));
}

TEST_F(Blits, KeyedBlitLeavesTheDestinationUnderKeyBytes) {
  fill_block(buf.data(), 7, 64000);
  const std::vector<std::uint8_t> image = {0, 3, 0, 4};
  blit_rect_keyed(image, 5, 5, 2, 2, buf, 0);
  EXPECT_EQ(buf[at(5, 5)], 7);
  EXPECT_EQ(buf[at(6, 5)], 3);
  EXPECT_EQ(buf[at(5, 6)], 7);
  EXPECT_EQ(buf[at(6, 6)], 4);
}

TEST_F(Blits, GrabCutsACellAndContinuesPastColumn319) {
  // One row down shifts the value by 320 - 253 = 67, so a cell cut from a neighbouring row or
  // column does not match.
  for (int i = 0; i < 65536; ++i) buf[i] = static_cast<std::uint8_t>(i % 253);
  std::vector<std::uint8_t> cell(26 * 50);
  grab_rect(cell, 0, 103, 26, 50, buf);
  for (int r = 0; r < 50; ++r) {
    for (int c = 0; c < 26; ++c) ASSERT_EQ(cell[r * 26 + c], buf[at(c, 103 + r)]);
  }
  std::vector<std::uint8_t> wide(2);
  // Offset 330 is column 10 of row 1: the grab follows offsets and does not stop at the right
  // edge.
  grab_rect(wide, 330, 0, 2, 1, buf);
  EXPECT_EQ(wide[0], buf[at(10, 1)]);
}

class MaskColour : public testing::FrameTest {
 protected:
  // 4 x 50: source row r holds r + 1 in column 1, the key 0 elsewhere.
  std::vector<std::uint8_t> image = [] {
    std::vector<std::uint8_t> img(4 * 50, 0);
    for (int r = 0; r < 50; ++r) img[r * 4 + 1] = static_cast<std::uint8_t>(r + 1);
    return img;
  }();
};

TEST_F(MaskColour, PaintsEveryNonKeyByteInTheColour) {
  fill_block(buf.data(), 9, 64000);
  // Painting in colour 0 must still change the frame: the key is compared with the source byte,
  // not with the colour.
  blit_mask_colour(image, 10, 10, 4, 50, buf, 0, 0);
  for (int y = 10; y < 60; ++y) {
    EXPECT_EQ(buf[at(11, y)], 0);
    EXPECT_EQ(buf[at(10, y)], 9);
    EXPECT_EQ(buf[at(12, y)], 9);
  }
  const std::vector<std::uint8_t> blank(4 * 50, 0);
  FrameBuffer before = buf;
  blit_mask_colour(blank, 40, 40, 4, 50, buf, 5, 0);
  EXPECT_EQ(before, buf);
}

TEST_F(MaskColour, ClipsVertically) {
  struct Case {
    int y;
    std::vector<int> rows;
  };
  // At -10, source rows 10 to 49 land on rows 0 to 39; at 160, only the first 40 source rows fit.
  const Case cases[] = {{-10, range(0, 39)},    {-50, {}},    {-60, {}},
                        {160, range(160, 199)}, {199, {199}}, {200, {}}};
  for (const Case& c : cases) {
    buf.fill(0);
    blit_mask_colour(image, 100, static_cast<std::int16_t>(c.y), 4, 50, buf, 8, 0);
    EXPECT_EQ(rows(), c.rows) << c.y;
    for (int i = 64000; i < 65536; ++i) ASSERT_EQ(buf[i], 0) << c.y;
  }
  // The last row is drawn only while its last pixel is inside the frame.
  buf.fill(0);
  // On row 199 the last pixel is at column 319, offset 63999, the final byte of the frame, so that
  // row is still drawn.
  blit_mask_colour(image, 316, 195, 4, 50, buf, 8, 0);
  EXPECT_EQ(rows(), range(195, 199));
  buf.fill(0);
  const std::vector<std::uint8_t> wide(8 * 50, 1);
  blit_mask_colour(wide, 316, 198, 8, 50, buf, 8, 0);
  EXPECT_EQ(rows(), range(198, 199));  // row 198 ends in row 199; row 199 would end past the frame
}

TEST_F(Blits, ImageRecordIsDrawnFromItsSixteenBitValues) {
  std::vector<std::uint8_t> record(1600 + 2 * 6, 0);
  record[4] = 3;  // width low
  record[8] = 2;  // height
  for (int k = 0; k < 6; ++k) {
    // Pixel k takes two bytes from 1600 + 2k, and only the first of them reaches the frame.
    record[1600 + 2 * k] = static_cast<std::uint8_t>(10 + k);
    record[1601 + 2 * k] = 0xEE;  // the high byte is not the index
  }
  draw_image_record(record, 50, 60, buf);
  EXPECT_EQ(written(), (std::vector<std::pair<int, int>>{{at(50, 60), 10},
                                                         {at(51, 60), 11},
                                                         {at(52, 60), 12},
                                                         {at(50, 61), 13},
                                                         {at(51, 61), 14},
                                                         {at(52, 61), 15}}));
  // Width = low + 256 x high; values the block does not hold are not drawn.
  buf.fill(0);
  // The width becomes 0 + 256 x 1 = 256, so two rows ask for 512 pixels, of which the record holds
  // six.
  record[4] = 0;
  record[6] = 1;
  draw_image_record(record, 0, 0, buf);
  EXPECT_EQ(written().size(), 6u);
  buf.fill(0);
  // Four bytes end just before the width at byte 4, so nothing can be drawn.
  draw_image_record(std::span<const std::uint8_t>(record).first(4), 0, 0, buf);
  EXPECT_TRUE(written().empty());
}

}  // namespace
}  // namespace glimbor
