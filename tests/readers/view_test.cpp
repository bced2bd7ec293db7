#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "hal/hal.h"
#include "host/viewer/view_scene.h"
#include "host/viewer/viewer.h"
#include "tests/readers/test_files.h"

namespace glimbor::host {
namespace {

using test::captured_stdout;
using test::fixture_path;
using test::write_temp_file;

class ViewTest : public testing::Test {
 protected:
  void SetUp() override {
    install_machine(&machine_);
    set_video_mode(pc::kModeGraphics320x200);
    machine_.set_display([this](const pc::Frame& frame) { frame_to_rgb(frame, rgb_); });
  }
  void TearDown() override {
    machine_.set_display(nullptr);
    install_machine(nullptr);
  }
  std::array<std::uint8_t, 3> presented(int x, int y) const {
    const std::size_t at = static_cast<std::size_t>(y * kFrameWidth + x) * 3;
    return {rgb_[at], rgb_[at + 1], rgb_[at + 2]};
  }
  pc::Machine machine_{pc::TimeKind::virtual_};
  FrameRgb rgb_{};
};

TEST_F(ViewTest, ImageIsShownCentredThroughTheDac) {
  // A 2 x 2 image of colours 1 ... 4 whose palette entries hold 6-bit components.
  std::string bytes = {'\x19', '\x91', 2, 0, 2, 0};
  bytes.append(26, '\0');
  for (int i = 0; i < 768; ++i) bytes += static_cast<char>(i < 15 ? (i * 9) % 64 : 0);
  bytes += std::string{1, 2, 3, 4};
  const std::string name = write_temp_file("view.cel", bytes);
  ASSERT_TRUE(is_cel_file(name));
  ViewScene scene;
  std::string error;
  ASSERT_TRUE(scene.load(name, 2, error)) << error;
  EXPECT_TRUE(scene.is_image());
  scene.frame();
  wait_retrace();
  auto widened = [](int colour) {
    std::array<std::uint8_t, 3> rgb{};
    for (int c = 0; c < 3; ++c) {
      const int six = (colour * 3 + c) * 9 % 64;
      rgb[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((six << 2) | (six >> 4));
    }
    return rgb;
  };
  for (int k = 0; k < 4; ++k) EXPECT_EQ(presented(159 + k % 2, 99 + k / 2), widened(k + 1)) << k;
  // Around the image the screen holds colour 0 of the image's palette.
  EXPECT_EQ(presented(0, 0), widened(0));
  EXPECT_EQ(presented(161, 99), widened(0));
}

TEST_F(ViewTest, ModelObjectsAreFittedAndTurned) {
  ViewScene scene;
  std::string error;
  const std::string name = fixture_path("scene.asc");
  captured_stdout([&] { ASSERT_TRUE(scene.load(name, 1, error)) << error; });
  EXPECT_FALSE(scene.is_image());
  ASSERT_EQ(scene.world().object_count, 2);
  double radius = 0;
  for (int i = 0; i < 2; ++i) {
    const Object3D& obj = scene.world().objects[i];
    EXPECT_EQ(obj.render_mode, 1);
    for (int v = 0; v < obj.vertex_count; ++v) {
      const Vertex3& p = obj.vertices[v];
      radius = std::max(radius, std::hypot(p.x, p.y, p.z));
    }
  }
  EXPECT_NEAR(radius, 90.0, 1.0);
  std::vector<std::uint8_t> before(64000);
  scene.frame();
  std::copy(ScreenPointer->begin(), ScreenPointer->begin() + 64000, before.begin());
  EXPECT_GT(std::count_if(before.begin(), before.end(), [](auto p) { return p != 0; }), 2000);
  scene.frame();
  EXPECT_FALSE(std::equal(before.begin(), before.end(), ScreenPointer->begin()));
  scene.set_mode(0);
  EXPECT_EQ(scene.world().objects[1].render_mode, 0);
}

TEST_F(ViewTest, FileWithoutObjectsIsAnError) {
  const std::string name = write_temp_file("view_empty.asc", "nothing here\r\n");
  ViewScene scene;
  std::string error;
  captured_stdout([&] { EXPECT_FALSE(scene.load(name, 2, error)); });
  EXPECT_EQ(error, "no objects in " + name);
}

TEST(ViewPicture, FourByThreeKeepsPixelsSharp) {
  FrameRgb rgb{};
  // Left half white, right half black: the edge lands at 3 x 160 and stays one pixel wide.
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth / 2; ++x) {
      for (int c = 0; c < 3; ++c)
        rgb[static_cast<std::size_t>((y * kFrameWidth + x) * 3 + c)] = 255;
    }
  }
  const std::vector<std::uint8_t> out = four_by_three(rgb, 960);
  ASSERT_EQ(out.size(), 960u * 720u * 3u);
  for (int y : {0, 359, 719}) {
    const std::size_t row = static_cast<std::size_t>(y) * 960 * 3;
    EXPECT_EQ(out[row + 478 * 3], 255) << y;
    EXPECT_EQ(out[row + 481 * 3], 0) << y;
    EXPECT_EQ(out[row], 255);
    EXPECT_EQ(out[row + 959 * 3], 0);
  }
}

TEST(ViewPicture, HeadlessRunWritesAPng) {
  ViewOptions options;
  options.file = fixture_path("scene.asc");
  options.png = testing::TempDir() + "view_frame.png";
  options.frames = 3;
  int status = -1;
  captured_stdout([&] { status = run_view_png(options); });
  EXPECT_EQ(status, 0);
  std::ifstream in(options.png, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  // A file that is neither a model nor an image fails with status 1.
  options.file = write_temp_file("view_none.asc", "x\r\n");
  captured_stdout([&] { status = run_view_png(options); });
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace glimbor::host
