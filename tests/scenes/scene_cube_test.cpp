#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "assets/assets.h"
#include "tests/scenes/scene_rig.h"

namespace glimbor::testing {
namespace {

constexpr std::uint8_t kTexture = 77;

struct Box {
  int x0 = 320, y0 = 200, x1 = -1, y1 = -1;
  long pixels = 0;
};

// The pixels of one colour within columns [from, to).
Box box_of(const Picture& p, std::uint8_t colour, int from, int to) {
  Box b;
  for (int y = 0; y < 200; ++y) {
    for (int x = from; x < to; ++x) {
      if (p[320 * y + x] != colour) continue;
      b.x0 = std::min(b.x0, x);
      b.x1 = std::max(b.x1, x);
      b.y0 = std::min(b.y0, y);
      b.y1 = std::max(b.y1, y);
      ++b.pixels;
    }
  }
  return b;
}

std::vector<std::size_t> pixels_of(const Picture& p, std::uint8_t colour) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == colour) at.push_back(i);
  }
  return at;
}

std::vector<std::size_t> title_at(std::int16_t y) {
  auto buf = zero_buffer();
  draw_text("glimbor", 0, y, *buf, 255, 1);
  return pixels_of(picture_of(*buf), 255);
}

// The opening's picture as the cube scene finds it: a uniform texture in BufferA and a black
// screen, with the opening's distortion map and the sky ramp in the palette shadow.
class SceneCube : public ::testing::Test {
 protected:
  void SetUp() override {
    build_distortion_map();
    BufferA->fill(kTexture);
    fill_block(ScreenPointer->data(), 0, 64000);
    set_ramp_sky();
  }
  SceneRig rig;
};

TEST_F(SceneCube, FirstFrameShowsMirroredCubesAndTheTitle) {
  std::vector<Picture> screens;
  rig.script([&](int call) {
    screens.push_back(picture_of(*ScreenPointer));
    if (call == 1) rig.hold_escape();
    return music(0, 0);
  });
  scene_cube();
  ASSERT_EQ(rig.calls(), 2);
  const Picture& first = screens[1];
  const Box left = box_of(first, kTexture, 0, 160);
  const Box right = box_of(first, kTexture, 160, 320);
  // Face-on at angles 0: a 100-pixel square about each centre.
  EXPECT_NEAR((left.x0 + left.x1) / 2.0, 81, 1.0);
  EXPECT_NEAR((left.y0 + left.y1) / 2.0, 101, 1.0);
  EXPECT_NEAR((right.x0 + right.x1) / 2.0, 239, 1.0);
  EXPECT_NEAR((right.y0 + right.y1) / 2.0, 99, 1.0);
  EXPECT_NEAR(left.x1 - left.x0, 100, 2);
  EXPECT_NEAR(left.y1 - left.y0, 100, 2);
  EXPECT_EQ(pixels_of(first, 255), title_at(74));
}

TEST_F(SceneCube, StagesClimbTheTitleThenShrinkAndFade) {
  // Two frames per position, four in stage 2 and stage 4; row 41 in stage 4 ends the scene.
  const std::vector<MusicInfo> script = {
      music(0, 0), music(0, 0),  music(1, 0),  music(1, 0),  music(2, 0), music(2, 0),
      music(3, 0), music(3, 0),  music(3, 0),  music(3, 0),  music(4, 0), music(4, 0),
      music(5, 0), music(5, 40), music(5, 40), music(5, 40), music(5, 41)};
  std::vector<Picture> screens;
  std::vector<std::uint32_t> counter;
  std::vector<std::array<std::uint8_t, 768>> dacs;
  rig.script([&](int call) {
    screens.push_back(picture_of(*ScreenPointer));
    counter.push_back(RetraceCounter);
    dacs.push_back(rig.machine.dac());
    return script[std::min<std::size_t>(call, script.size() - 1)];
  });
  scene_cube();
  ASSERT_EQ(rig.calls(), static_cast<int>(script.size()));
  const Picture last = picture_of(*ScreenPointer);

  for (int frame = 0; frame + 1 < static_cast<int>(script.size()); ++frame) {
    const Picture& shown = screens[frame + 1];
    const std::uint32_t count = counter[frame + 1];
    if (frame < 6) {
      EXPECT_EQ(pixels_of(shown, 255), title_at(74)) << "frame " << frame;
    } else if (frame < 10) {
      const auto y = static_cast<std::int16_t>(74 - static_cast<int>(count >> 1));
      EXPECT_EQ(pixels_of(shown, 255), title_at(y)) << "frame " << frame;
    } else {
      EXPECT_TRUE(pixels_of(shown, 255).empty()) << "frame " << frame;
    }
    if (frame >= 12) {
      const auto amount = static_cast<std::int8_t>(count >> 1);
      for (std::size_t i = 0; i < 768; ++i) {
        const int p = static_cast<std::int8_t>(PaletteShadow[i]) - amount;
        ASSERT_EQ(dacs[frame + 1][i], p > 0 ? (p & 63) : 0) << "frame " << frame << " " << i;
      }
    }
  }
  // Scale -1 turns the cubes at full size, -3 shrinks them to a third.
  const long full = box_of(screens[14], kTexture, 0, 160).pixels;
  const long third = box_of(screens[16], kTexture, 0, 160).pixels;
  EXPECT_GT(full, 0);
  EXPECT_LT(third * 3, full);

  // Forty unseen feedback frames from the texture over the background.
  auto a = copy_buffer(*zero_buffer());
  a->fill(kTexture);
  auto b = zero_buffer();
  for (int i = 0; i < 40; ++i) {
    warp_rotated_on(*a, *b);
    copy_frame(*a, *b);
  }
  EXPECT_EQ(picture_of(*BufferA), picture_of(*b));
  EXPECT_EQ(picture_of(*BufferB), picture_of(*b));
  EXPECT_NE(last, picture_of(*b));
  EXPECT_GT(box_of(last, kTexture, 0, 320).pixels, 0);
}

// In the first 512 refreshes of stage -1 the cubes keep angles 0: face-on squares whose boxes
// show where they stand. Away from the centre the left half holds one cube, at min(x, 320 - x).
TEST_F(SceneCube, CubesTurnOnTheFramesThatReachTheLimits) {
  std::vector<Box> left;
  rig.script([&](int call) {
    if (call > 0) left.push_back(box_of(picture_of(*ScreenPointer), kTexture, 0, 160));
    if (call == 185) rig.hold_escape();
    return music(0, 0);
  });
  scene_cube();
  ASSERT_EQ(left.size(), 185u);
  auto expected_x = [](int n) { return n <= 160 ? 81 + n : 240 - (n - 161); };
  auto expected_y = [](int n) { return n <= 80 ? 101 + n : 180 - (n - 81); };
  for (int n = 0; n < 185; ++n) {
    const int x = expected_x(n);
    if (x > 105 && x < 215) continue;  // the cubes' boxes meet near the centre
    const int cx = x <= 160 ? x : 320 - x;
    const int cy = x <= 160 ? expected_y(n) : 200 - expected_y(n);
    EXPECT_NEAR((left[n].x0 + left[n].x1) / 2.0, cx, 1.0) << "frame " << n;
    EXPECT_NEAR((left[n].y0 + left[n].y1) / 2.0, cy, 1.0) << "frame " << n;
  }
}

// Whole frames against a cube of our own: the spin adds the counter's 512-refresh steps and the
// stage plus one each frame, the angles are (2 spin, spin, 2 spin), and the second cube stands
// mirrored through (160, 100), both over the screen as the scene found it.
TEST_F(SceneCube, FramesComposeSpinningMirroredCubesOverTheBackground) {
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    (*BufferA)[i] = static_cast<std::uint8_t>(i % 320 + i / 320);
    (*ScreenPointer)[i] = static_cast<std::uint8_t>(200 + i % 7);
  }
  copy_frame(*BufferB, *ScreenPointer);  // the first frame is composed over what BufferB holds
  const auto texture = copy_buffer(*BufferA);
  const auto background = copy_buffer(*ScreenPointer);
  const std::vector<std::uint16_t> positions = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  std::vector<std::uint32_t> counter;
  std::vector<Picture> screens;
  rig.script([&](int call) {
    screens.push_back(picture_of(*ScreenPointer));
    if (call == 1 || call == 4) RetraceCounter = 1100;  // two 512-refresh steps of spin
    counter.push_back(RetraceCounter);
    if (call + 1 == static_cast<int>(positions.size())) rig.hold_escape();
    return music(positions[static_cast<std::size_t>(call)], 0);
  });
  scene_cube();
  ASSERT_EQ(rig.calls(), static_cast<int>(positions.size()));
  screens.push_back(picture_of(*ScreenPointer));

  Object3D cube;
  construct_object3d(&cube);
  std::array<Vertex3, 8> vertices{};
  std::array<Face3, 12> faces{};
  for (std::size_t i = 0; i < 8; ++i) {
    vertices[i] = {assets::CubeVertices[i][0], assets::CubeVertices[i][1],
                   assets::CubeVertices[i][2]};
  }
  for (std::size_t i = 0; i < 12; ++i) {
    faces[i] = {assets::CubeFaces[i][0], assets::CubeFaces[i][1], assets::CubeFaces[i][2]};
  }
  std::array<std::int16_t, 72> uv{};
  for (std::size_t f = 0; f < 12; ++f) {
    const std::array<std::int16_t, 6> even = {1, 100, 1, 1, 160, 1};
    const std::array<std::int16_t, 6> odd = {1, 100, 160, 1, 160, 100};
    std::copy(f % 2 == 0 ? even.begin() : odd.begin(), f % 2 == 0 ? even.end() : odd.end(),
              uv.begin() + static_cast<std::ptrdiff_t>(6 * f));
  }
  alloc_vertex_storage(&cube, 8);
  alloc_face_storage(&cube, 12);
  set_vertex_array(&cube, vertices.data());
  set_face_array(&cube, faces.data());
  set_render_mode(&cube, 3);
  set_texture_coords(&cube, uv.data(), 12);
  transform_object(&cube, 0, 30, 0);

  int stage = -2;
  std::int16_t x = 80, y = 100, vx = 1, vy = 1;
  std::uint8_t spin = 0;
  for (std::size_t frame = 0; frame < positions.size(); ++frame) {
    const bool changed = frame == 0 || positions[frame] != positions[frame - 1];
    if (changed) ++stage;
    const std::uint32_t rc = changed ? 0 : counter[frame];
    x = static_cast<std::int16_t>(x + vx);
    y = static_cast<std::int16_t>(y + vy);
    if (x > 240 || x < 80) vx = static_cast<std::int16_t>(-vx);
    if (y > 180 || y < 0) vy = static_cast<std::int16_t>(-vy);
    spin = static_cast<std::uint8_t>(spin + (rc >> 9) + static_cast<unsigned>(stage + 1));
    const auto twice = static_cast<std::uint8_t>(2 * spin);
    set_angles(&cube, twice, spin, twice);
    set_position_and_scale(&cube, x, y, 0.0f);
    transform_object(&cube, 0, 0, 0);
    auto expected = copy_buffer(*background);
    render_object(&cube, *expected, *texture);
    set_position_and_scale(&cube, static_cast<std::int16_t>(320 - x),
                           static_cast<std::int16_t>(200 - y), 0.0f);
    render_object(&cube, *expected, *texture);
    draw_text("glimbor", 0, 74, *expected, 255, 1);
    EXPECT_EQ(screens[frame + 1], picture_of(*expected)) << "frame " << frame;
  }
  destroy_object3d(&cube, 2);
}

TEST_F(SceneCube, WithoutItsBlockTheSceneReturnsAtOnce) {
  set_cube_block_failure(true);
  fill_block(ScreenPointer->data(), 9, 64000);
  rig.script([](int) { return music(0, 0); });
  RetraceCounter = 1234;
  scene_cube();
  EXPECT_EQ(rig.calls(), 0);
  EXPECT_EQ(RetraceCounter, 1234u);
  EXPECT_EQ(picture_of(*ScreenPointer), Picture(kFramePixels, 9));
}

TEST_F(SceneCube, EscapeHeldAtStartStillRunsOneFrameAndTheClosingFrames) {
  rig.hold_escape();
  rig.script([](int) { return music(0, 0); });
  const auto frames_before = rig.presented.size();
  scene_cube();
  EXPECT_EQ(rig.calls(), 1);
  EXPECT_EQ(picture_of(*BufferA), picture_of(*BufferB));
  EXPECT_NE(picture_of(*BufferA), Picture(kFramePixels, kTexture));
  // One retrace wait in the frame; the closing frames do not wait.
  EXPECT_LE(rig.presented.size() - frames_before, 2u);
}

}  // namespace
}  // namespace glimbor::testing
