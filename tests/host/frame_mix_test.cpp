// The blend of two frames: mixed in linear light, unchanged where both frames agree.
#include <gtest/gtest.h>

#include "host/common/frame_mix.h"

namespace glimbor::host {
namespace {

ReceivedFrame graphics_frame(std::uint8_t index) {
  ReceivedFrame f;
  f.graphics = true;
  f.pixels.fill(index);
  for (std::size_t c = 0; c < 3; ++c) {
    f.palette[3 + c] = 63;  // 1: white
    f.palette[6 + c] = 20;  // 2: a grey
  }
  return f;
}

std::array<std::uint8_t, kFrameWidth * 3> mixed_row(const ReceivedFrame& a, const ReceivedFrame& b,
                                                    std::uint32_t w) {
  FrameMix mix;
  mix.set(a, b, w);
  std::array<std::uint8_t, kFrameWidth * 3> row{};
  mix.row(100, row.data());
  return row;
}

TEST(FrameMix, MixesInLinearLight) {
  const ReceivedFrame black = graphics_frame(0);
  const ReceivedFrame white = graphics_frame(1);
  // Half the light of white is sRGB 188, not the 128 of a mix of the stored values.
  EXPECT_EQ(mixed_row(black, white, 128)[0], 188);
  EXPECT_EQ(mixed_row(white, black, 128)[5], 188);
  // The weight is the second frame's share; a quarter of white's light.
  EXPECT_EQ(mixed_row(black, white, 64)[1], 137);
  EXPECT_EQ(mixed_row(black, white, 192)[1], 225);
}

TEST(FrameMix, KeepsWhatBothFramesShow) {
  ReceivedFrame a = graphics_frame(2);
  ReceivedFrame b = graphics_frame(2);
  b.pixels[100 * kFrameWidth + 7] = 1;
  const auto row = mixed_row(a, b, 100);
  EXPECT_EQ(row[0], widen_component(20));
  EXPECT_GT(row[7 * 3], widen_component(20));  // the one pixel that differs
  // A text-mode picture mixes the same way.
  ReceivedFrame text;
  text.rgb.assign(kFrameRgbBytes, 255);
  EXPECT_EQ(mixed_row(graphics_frame(0), text, 128)[3], 188);
}

}  // namespace
}  // namespace glimbor::host
