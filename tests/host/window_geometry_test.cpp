#include <gtest/gtest.h>

#include "host/common/frame_geometry.h"

namespace glimbor::host {
namespace {

TEST(WindowGeometry, FourByThreeRectangleIsCentred) {
  struct Case {
    int width, height;
    Rect expected;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},        // exactly 4:3
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {800, 1000, {0, 200, 800, 600}},     // tall: bars above and below
      {321, 241, {0, 0, 321, 240}},
  };
  for (const Case& c : cases) {
    const Rect r = fit_four_by_three(c.width, c.height);
    EXPECT_EQ(r.x, c.expected.x) << c.width << "x" << c.height;
    EXPECT_EQ(r.y, c.expected.y) << c.width << "x" << c.height;
    EXPECT_EQ(r.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(r.height, c.expected.height) << c.width << "x" << c.height;
  }
}

TEST(WindowGeometry, IntegerPrescaleCoversThePicture) {
  EXPECT_EQ(integer_scale(960, 320), 3);
  EXPECT_EQ(integer_scale(720, 200), 4);  // 3.6 rounds up: the smooth pass then scales down
  EXPECT_EQ(integer_scale(100, 320), 1);
  EXPECT_EQ(integer_scale(0, 200), 1);
  EXPECT_EQ(integer_scale(100000, 200), 12);  // bounded texture size
}

}  // namespace
}  // namespace glimbor::host
