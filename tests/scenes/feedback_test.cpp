/*
 * Checks the lookup table that the feedback effect samples through, the signed pixel average, and
 * the two passes that build a new picture in BufferB from BufferA. Each table entry is a linear
 * source offset, 320 * row + column, and a pass averages two BufferA pixels on either side of that
 * offset. The map and buffers are globals, so the tests that use them construct a SceneRig first
 * and build the map before running a pass. Expected pixels are recomputed from a copy of BufferA
 * taken before the pass.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "tests/scenes/scene_rig.h"

namespace glimbor::testing {
namespace {

struct MapCase {
  int row, column;
  std::uint16_t entry;
};

TEST(DistortionMap, KnownEntries) {
  SceneRig rig;
  build_distortion_map();
  const MapCase cases[] = {{0, 0, 11},           {0, 319, 308},     {10, 0, 3211},
                           {10, 80, 4885},       {50, 159, 17119},  {50, 160, 17120},
                           {99, 319, 31989},     {100, 160, 32160}, {4, 287, 4 * 320 + 278},
                           {4, 32, 4 * 320 + 42}};
  for (const MapCase& c : cases) {
    EXPECT_EQ(DistortionMap[320 * c.row + c.column], c.entry)
        << "row " << c.row << " column " << c.column;
  }
}

// The right half mirrors the left about the line between columns 159 and 160, except where its
// offset is whole: there it reads one column further right.
TEST(DistortionMap, RightHalfMirrorsLeftSaveTwentySixEntries) {
  SceneRig rig;
  build_distortion_map();
  int shifted = 0;
  for (int y = 0; y <= 100; ++y) {
    for (int x = 0; x < 160; ++x) {
      const int left = DistortionMap[320 * y + x];
      const int right = DistortionMap[320 * y + 319 - x];
      ASSERT_EQ(left / 320, right / 320) << y << "," << x;
      // Zero means an exact mirror. In row 4, column 32 reads source column 42 and column 287
      // reads 278; the mirror of 42 is 277, so this pair gives 1.
      const int offset = right % 320 - (319 - left % 320);
      ASSERT_TRUE(offset == 0 || offset == 1) << y << "," << x;
      shifted += offset;
    }
  }
  EXPECT_EQ(shifted, 26);
  // Every entry the passes read keeps its reads (up to 640 away) inside the frame.
  for (int i = 3200; i < 32000; ++i) {
    // The furthest reads are therefore 3211 - 640 = 2571 and 31989 + 640 = 32629, both within 0 to
    // 63999.
    ASSERT_GE(DistortionMap[i], 3211);
    ASSERT_LE(DistortionMap[i], 31989);
  }
}

TEST(Feedback, SignedAverages) {
  struct Case {
    std::uint8_t a, b, result;
  };
  // Pixels average as signed bytes, rounding down: 128 and 0 are -128 and 0, giving -64, stored as
  // 192; 127 and 128 sum to -1, which halves to -1, stored as 255.
  const Case cases[] = {{100, 0, 50},  {3, 0, 1},       {200, 200, 200}, {255, 0, 255},
                        {128, 0, 192}, {127, 128, 255}, {255, 1, 0},     {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(average_pixels(c.a, c.b), c.result) << int(c.a) << " " << int(c.b);
    EXPECT_EQ(average_pixels(c.b, c.a), c.result) << int(c.b) << " " << int(c.a);
  }
}

class FeedbackPass : public ::testing::Test {
 protected:
  void SetUp() override {
    build_distortion_map();
    std::mt19937 gen(7);
    for (std::size_t i = 0; i < kFramePixels; ++i) {
      (*BufferA)[i] = static_cast<std::uint8_t>(gen());
      (*BufferB)[i] = static_cast<std::uint8_t>(gen());
    }
    // Taken after the random fill, because the passes leave rows 0-9 of BufferB alone and copy
    // them into the lower half.
    before_b = copy_buffer(*BufferB);
  }
  std::uint8_t at(const FrameBuffer& buf, int x, int y) { return buf[320 * y + x]; }

  SceneRig rig;
  std::unique_ptr<FrameBuffer> before_b;
};

TEST_F(FeedbackPass, MirroredAveragesNeighboursAndMirrorsTopToBottom) {
  const auto a = copy_buffer(*BufferA);
  apply_warp_mirrored();
  const FrameBuffer& b = *BufferB;
  for (int i = 3200; i < 32000; ++i) {
    const std::uint16_t s = DistortionMap[i];
    ASSERT_EQ(b[i], average_pixels((*a)[s - 1], (*a)[s + 1])) << i;
  }
  for (int x = 0; x < 320; ++x) {
    // Row y of the lower half repeats row 199 - y.
    ASSERT_EQ(at(b, x, 150), at(b, x, 49));
    for (int k = 0; k < 10; ++k) {
      ASSERT_EQ(at(b, x, 190 + k), at(*before_b, x, 9 - k)) << x << "," << k;
      ASSERT_EQ(at(b, x, k), at(*before_b, x, k));
    }
  }
  EXPECT_EQ(*BufferA, *a);
}

TEST_F(FeedbackPass, RotatedAveragesRowsAndTurnsUpperHalf) {
  const auto a = copy_buffer(*BufferA);
  apply_warp_rotated();
  const FrameBuffer& b = *BufferB;
  for (int y = 10; y < 100; ++y) {
    for (int x = 8; x < 312; ++x) {
      const std::uint16_t s = DistortionMap[320 * y + x];
      ASSERT_EQ(at(b, x, y), average_pixels((*a)[s - 640], (*a)[s + 640])) << x << "," << y;
    }
  }
  // The turn sends offset m to 63988 - m, and 63988 is row 199, column 308.
  EXPECT_EQ(b[63988], b[0]);
  // Rows 0-9 carry no bars and keep what BufferB held.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(at(b, x, y), at(*before_b, x, y));
  }
  // Turned by 180 degrees and moved 11 pixels left; the last columns land on the row above.
  EXPECT_EQ(at(b, 308 - 20, 199 - 5), at(b, 20, 5));
  // Column 317 lies beyond 308, so 308 - 317 = -9 wraps to column 311 of the row above.
  EXPECT_EQ(at(b, 628 - 317, 198 - 5), at(b, 317, 5));
  // The bars also cover rows 190-199, although the rows turned into them have none.
  for (int y = 10; y < 200; ++y) {
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(at(b, x, y), 0) << x << "," << y;
      ASSERT_EQ(at(b, 312 + x, y), 0) << 312 + x << "," << y;
    }
  }
  // The pixels without a source in the frame are black.
  for (int i = 63989; i < 64000; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(*BufferA, *a);
}

TEST_F(FeedbackPass, BlackStaysBlack) {
  for (auto pass : {&apply_warp_mirrored, &apply_warp_rotated}) {
    BufferA->fill(0);
    BufferB->fill(0);
    pass();
    EXPECT_EQ(*BufferB, *zero_buffer());
  }
}

TEST(Feedback, RotateUpperHalfLeavesNoFrameOutsideItsPlace) {
  SceneRig rig;
  auto buf = zero_buffer();
  // Values run from 1 to 200, so a zero found later cannot be a copied pixel.
  for (std::size_t i = 0; i < 32000; ++i) (*buf)[i] = static_cast<std::uint8_t>(1 + i % 200);
  rotate_upper_half(*buf);
  // The lowest target is 63988 - 31991 = 31997, above every source compared here, so those sources
  // are still intact.
  for (int m = 0; m < 31992; ++m) ASSERT_EQ((*buf)[63988 - m], (*buf)[m]) << m;
  EXPECT_EQ((*buf)[31996], 1 + 31996 % 200);  // a source pixel that nothing overwrites
  for (int i = 63989; i < 63997; ++i) EXPECT_EQ((*buf)[i], 0);
}

}  // namespace
}  // namespace glimbor::testing
