#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "tests/scenes/scene_rig.h"

namespace glimbor::testing {
namespace {

TEST(SceneCircleTransition, SixtyFramesStreamDarknessAndFadeThePalette) {
  SceneRig rig;
  build_distortion_map();
  set_ramp_steel();
  std::mt19937 gen(3);
  for (std::size_t i = 0; i < kFramePixels; ++i)
    (*ScreenPointer)[i] = static_cast<std::uint8_t>(gen());
  auto a = zero_buffer();
  auto b = copy_buffer(*ScreenPointer);
  rig.hold_escape();  // keys do not matter here
  const std::size_t before = rig.presented.size();
  scene_circle_transition();
  ASSERT_EQ(rig.presented.size() - before, 60u);

  for (int i = 0; i < 60; ++i) {
    copy_frame(*a, *b);
    fill_circle(160, 100, 20, 0, *a);
    warp_rotated_on(*a, *b);
  }
  EXPECT_EQ(picture_of(*ScreenPointer), picture_of(*b));

  auto faded = [](std::uint8_t shadow, int amount) {
    const int p = static_cast<std::int8_t>(shadow) - amount;
    return p > 0 ? p & 63 : 0;
  };
  // Retrace k shows the fade set after frame k - 1: amounts 0, 0, 1, 1, ... from the second.
  for (int k = 1; k < 60; ++k) {
    const auto& palette = rig.presented[before + k].palette;
    for (std::size_t c = 0; c < 768; ++c) {
      ASSERT_EQ(palette[c], faded(PaletteShadow[c], (k - 1) / 2)) << "retrace " << k << " " << c;
    }
  }
  // Entry 255 was black for the first retrace only; then the shadow's (127, 127, 255).
  const auto& first = rig.presented[before].palette;
  EXPECT_EQ(first[765] | first[766] | first[767], 0);
  EXPECT_EQ(rig.presented[before + 1].palette[765], 63);
  EXPECT_EQ(rig.presented[before + 1].palette[767], 0);
  for (std::size_t c = 0; c < 768; ++c) {
    ASSERT_EQ(rig.machine.dac()[c], faded(PaletteShadow[c], 29)) << c;
  }
}

}  // namespace
}  // namespace glimbor::testing
