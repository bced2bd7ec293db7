/*
 * Runs the title fire scene in virtual time and checks its frames against a model built from dots,
 * text and feedback passes. The scripted music source steers the scene and, being called once per
 * frame, also snapshots the buffers and the retrace counter. Once the scene returns, the model
 * replays the same frames on two local buffers and compares each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/scenes/scene_rig.h"

namespace glimbor::testing {
namespace {

struct Dot {
  int x, y;
};

// Ring dot j: outer on radius 30, inner on radius 20 opposite it, about (165, 99).
Dot outer_dot(int j) {
  return {static_cast<int>(165.0 + 30.0 * SinTable[j]),
          static_cast<int>(99.0 + 30.0 * CosTable[j])};
}
Dot inner_dot(int j) {
  // The cast drops the fraction: at j = 64 the cosine is just above zero, so y falls just short of
  // 99 and becomes 98, while the outer dot stays at 99.
  return {static_cast<int>(165.0 - 20.0 * SinTable[j]),
          static_cast<int>(99.0 - 20.0 * CosTable[j])};
}

void draw_dots(FrameBuffer& buf, int phase) {
  for (int j = 0; j < 255; ++j) {
    // Wraps modulo 256: j = 254 in phase 12 gives 446, stored as 190.
    const auto colour = static_cast<std::uint8_t>(j + 16 * phase);
    const Dot o = outer_dot(j);
    const Dot i = inner_dot(j);
    buf[320 * o.y + o.x] = colour;
    buf[320 * i.y + i.x] = colour;
  }
}

Picture with_title(const Picture& base) {
  auto buf = zero_buffer();
  std::copy(base.begin(), base.end(), buf->begin());
  draw_text("glimbor", 0, 70, *buf, 150, 1);
  return picture_of(*buf);
}

TEST(SceneTitleFire, RingDotsSitWhereExpected) {
  build_sin_cos_tables(1);
  struct Case {
    int j;
    Dot outer, inner;
  };
  const Case cases[] = {
      {0, {165, 129}, {165, 79}}, {64, {195, 99}, {145, 98}}, {128, {165, 69}, {164, 119}}};
  for (const Case& c : cases) {
    EXPECT_EQ(outer_dot(c.j).x, c.outer.x) << c.j;
    EXPECT_EQ(outer_dot(c.j).y, c.outer.y) << c.j;
    EXPECT_EQ(inner_dot(c.j).x, c.inner.x) << c.j;
    EXPECT_EQ(inner_dot(c.j).y, c.inner.y) << c.j;
  }
}

// Two frames per stage; the frames are compared with the rings and the title fed through the
// mirrored feedback on the test's own buffers.
TEST(SceneTitleFire, StagesShowThenBurnInTheTitle) {
  SceneRig rig;
  const std::vector<MusicInfo> script = {
      music(0, 0), music(0, 0), music(1, 0), music(1, 0), music(2, 0),  music(2, 0), music(3, 0),
      music(3, 0), music(4, 0), music(4, 0), music(5, 0), music(5, 24), music(5, 25)};
  std::vector<Picture> screens, feedback;
  std::vector<std::uint32_t> counter;
  rig.script([&](int call) {
    // Taken before the frame is drawn, so entry n holds what frame n - 1 left; the push after the
    // scene returns supplies the last frame's result.
    screens.push_back(picture_of(*ScreenPointer));
    feedback.push_back(picture_of(*BufferB));
    counter.push_back(RetraceCounter);
    // A scene that overruns gets the last entry again instead of reading past the script, and the
    // call count then fails.
    return script[std::min<std::size_t>(call, script.size() - 1)];
  });
  scene_title_fire();
  ASSERT_EQ(rig.calls(), static_cast<int>(script.size()));
  screens.push_back(picture_of(*ScreenPointer));
  feedback.push_back(picture_of(*BufferB));

  auto a = zero_buffer();
  auto b = zero_buffer();
  for (int frame = 0; frame < static_cast<int>(script.size()); ++frame) {
    if (frame == 6) draw_text("glimbor", 0, 70, *a, 150, 1);  // once, at the change to stage 3
    draw_dots(*a, frame);
    warp_mirrored_on(*a, *b);
    // The result is the next frame's source, so earlier dots and the title carry on through later
    // passes.
    copy_frame(*a, *b);
    ASSERT_EQ(feedback[frame + 1], picture_of(*b)) << "frame " << frame;
    // Frames 4 and 5 play position 2, where the title is on the screen but not in the feedback.
    const Picture expected =
        (frame == 4 || frame == 5) ? with_title(feedback[frame + 1]) : feedback[frame + 1];
    EXPECT_EQ(screens[frame + 1], expected) << "frame " << frame;
  }
  // The fade restarts the counter at stage 4 and does not restart it at stage 5.
  EXPECT_LE(counter[9], 4u);
  EXPECT_GT(counter[11], counter[10]);
  const auto& dac = rig.machine.dac();
  EXPECT_EQ(dac[3 * 150], 60);
  EXPECT_EQ(PaletteShadow[3 * 150 + 1], 59);
  EXPECT_EQ(PaletteShadow[3 * 150 + 2], 49);
}

TEST(SceneTitleFire, EscapeHeldAtStartRunsNoFrame) {
  SceneRig rig;
  rig.script([](int) { return music(0, 0); });
  rig.hold_escape();
  scene_title_fire();
  EXPECT_EQ(rig.calls(), 0);
  EXPECT_TRUE(rig.presented.empty());
}

}  // namespace
}  // namespace glimbor::testing
