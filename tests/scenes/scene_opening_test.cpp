/*
 * Runs the opening scene against scripted music positions and compares its pictures with ones
 * rebuilt here from the same drawing and warp calls. The script callback runs in each frame before
 * that frame draws, so it captures what the frame before left: entry f + 1 belongs to frame f, and
 * one more capture after the scene returns completes the list. Escape pressed inside a call still
 * lets that frame finish.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "tests/scenes/scene_rig.h"

namespace glimbor::testing {
namespace {

// Counts presented frames, not runs of them, so the tests rely on each flash being presented in
// its solid colour just once.
long flashes(const SceneRig& rig, std::uint8_t colour) {
  return std::count_if(rig.presented.begin(), rig.presented.end(), [&](const PresentedFrame& f) {
    return f.uniform && f.first_pixel == colour;
  });
}

Picture with_text(const FrameBuffer& base, const char* text, std::int16_t x, std::int16_t y,
                  std::int8_t mode) {
  auto buf = copy_buffer(base);
  draw_text(text, x, y, *buf, 255, mode);
  return picture_of(*buf);
}

TEST(SceneOpening, DiscsCircleTheCentreInTheFeedback) {
  SceneRig rig;
  std::vector<Picture> screens;
  rig.script([&](int call) {
    screens.push_back(picture_of(*ScreenPointer));
    if (call == 2) rig.hold_escape();
    return music(0, 0);
  });
  scene_opening();
  ASSERT_EQ(rig.calls(), 3);
  screens.push_back(picture_of(*ScreenPointer));

  auto a = zero_buffer();
  auto b = zero_buffer();
  // Each row holds x, y of both discs for one frame. They stay on opposite sides of the centre,
  // about 40 pixels out: in frame 0, rows 139 and 59 lie 40 either side of row 99.
  const std::array<std::array<std::int16_t, 4>, 3> centres = {
      {{160, 139, 160, 59}, {169, 137, 150, 60}, {178, 134, 141, 63}}};
  for (std::size_t f = 0; f < centres.size(); ++f) {
    fill_circle(centres[f][0], centres[f][1], 17, 100, *a);
    fill_circle(centres[f][2], centres[f][3], 17, 100, *a);
    warp_rotated_on(*a, *b);
    // The result goes back into a, so later frames warp the earlier discs again.
    copy_frame(*a, *b);
    EXPECT_EQ(screens[f + 1], picture_of(*b)) << "frame " << f;
  }
  EXPECT_EQ(picture_of(*BufferA), picture_of(*b));
  EXPECT_EQ(picture_of(*BufferC), picture_of(*b));
  EXPECT_EQ(flashes(rig, 127), 1);
}

// Four frames of each stage; the words go onto the screen only, never into the feedback.
TEST(SceneOpening, StagesFollowPositionAndRow) {
  SceneRig rig;
  // Each stage's rows sit just below the next threshold, so only the step after raises it.
  const std::array<MusicInfo, 7> stages = {music(0, 0), music(1, 24), music(1, 40), music(1, 41),
                                           music(2, 0), music(3, 3),  music(3, 4)};
  std::vector<Picture> screens, feedback;
  std::unique_ptr<FrameBuffer> a_at_stage5, b_at_stage5;
  std::vector<Picture> stage5_result;
  rig.script([&](int call) {
    screens.push_back(picture_of(*ScreenPointer));
    feedback.push_back(picture_of(*BufferB));
    // Call 20 is the first of stage 5 (20 / 4 = 5); the copies hold both buffers before that frame
    // runs.
    if (call == 20) {
      a_at_stage5 = copy_buffer(*BufferA);
      b_at_stage5 = copy_buffer(*BufferB);
    }
    return stages[std::min(call / 4, 6)];
  });
  scene_opening();
  // Stages 0 to 5 take 24 calls; call 24 reads (3, 4), enters stage 6 and ends the scene after
  // that one frame.
  ASSERT_EQ(rig.calls(), 25);
  screens.push_back(picture_of(*ScreenPointer));
  feedback.push_back(picture_of(*BufferB));

  // Stage 0 to 5 each flash once on entry; stage 6 does not.
  EXPECT_EQ(flashes(rig, 127), 6);

  // The scene takes its jitter from this same generator, which the rig reset before it ran, so
  // starting over here replays the same numbers.
  reset_runtime_rand();
  for (int frame = 0; frame < 25; ++frame) {
    auto fed = std::make_unique<FrameBuffer>();
    std::copy(feedback[frame + 1].begin(), feedback[frame + 1].end(), fed->begin());
    Picture expected;
    if (frame < 4 || frame == 24) {
      expected = feedback[frame + 1];
    } else if (frame < 8) {
      expected = with_text(*fed, "w h a t", 0, 70, 1);
    } else if (frame < 12) {
      expected = with_text(*fed, "a", 0, 70, 1);
    } else if (frame < 16) {
      expected = with_text(*fed, "glimbor", 70, 70, 0);
    } else {
      // The first number moves the word down, the second moves it right; the order must match the
      // scene's.
      const int j1 = runtime_rand() % 4;
      const int j2 = runtime_rand() % 4;
      expected = with_text(*fed, "glimbor", static_cast<std::int16_t>(70 + j2),
                           static_cast<std::int16_t>(70 + j1), 0);
    }
    EXPECT_EQ(screens[frame + 1], expected) << "frame " << frame;
  }

  // Stage 5 runs the feedback without new discs and no longer updates BufferC.
  ASSERT_TRUE(a_at_stage5);
  warp_rotated_on(*a_at_stage5, *b_at_stage5);
  EXPECT_EQ(feedback[21], picture_of(*b_at_stage5));
  EXPECT_EQ(picture_of(*BufferC), feedback[20]);
  // The last frame leaves the same picture on the screen and in both buffers.
  EXPECT_EQ(picture_of(*BufferA), picture_of(*BufferB));
  EXPECT_EQ(picture_of(*ScreenPointer), picture_of(*BufferB));
}

TEST(SceneOpening, PositionChangePastBothRowThresholdsRaisesThreeStagesAtOnce) {
  SceneRig rig;
  rig.script([&](int call) {
    if (call == 1) rig.hold_escape();
    // Row 50 is past both 24 and 40, so this one step goes from stage 0 to stage 3.
    return call == 0 ? music(0, 0) : music(1, 50);
  });
  scene_opening();
  EXPECT_EQ(rig.calls(), 2);
  // Four flashes of two retraces each and one retrace per frame.
  EXPECT_EQ(rig.presented.size(), 2u * 4 + 2);
  EXPECT_EQ(picture_of(*ScreenPointer), with_text(*BufferB, "glimbor", 70, 70, 0));
}

TEST(SceneOpening, EscapeHeldAtStartSetsThePaletteOnly) {
  SceneRig rig;
  // Filling with 33 makes a flash or a drawn frame show up in the final picture.
  fill_block(ScreenPointer->data(), 33, 64000);
  rig.script([](int) { return music(0, 0); });
  rig.hold_escape();
  scene_opening();
  EXPECT_EQ(rig.calls(), 0);
  Picture all33(kFramePixels, 33);
  EXPECT_EQ(picture_of(*ScreenPointer), all33);
  const auto& dac = rig.machine.dac();
  EXPECT_EQ(dac[0], 0);
  EXPECT_EQ(dac[1], 40);
  EXPECT_EQ(dac[2], 60);
  EXPECT_EQ(dac[3 * 255], 0);
  EXPECT_EQ(dac[3 * 255 + 1], 10);
  EXPECT_EQ(dac[3 * 255 + 2], 50);
}

}  // namespace
}  // namespace glimbor::testing
