// The views of the work areas: --frames --view writes each buffer and the distortion map as it
// is at the frame (study_outputs.sh checks that the other outputs keep the screen).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/options.h"
#include "host/common/study_view.h"
#include "host/headless/headless.h"
#include "tests/host/temp_files.h"

namespace glimbor::host {
namespace {

namespace fs = std::filesystem;

void run_glimbor(std::vector<const char*> args) {
  args.insert(args.begin(), {"glimbor", "--headless"});
  Options options;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_FALSE(parse_options(static_cast<int>(args.size()), args.data(), options, out, err))
      << err.str();
  EXPECT_EQ(run_headless(options), 0);
}

std::vector<std::uint8_t> read_rgb(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  return rgb;
}

// The picture --frames writes of the frame at show time `at` in this view.
std::vector<std::uint8_t> view_at(const std::string& at, StudyView view) {
  const fs::path dir = temp_path(std::string("view_") + study_view_name(view));
  fs::remove_all(dir);
  const std::string until = std::to_string(std::stod(at) + 0.02);
  const std::string dir_text = dir.string();
  run_glimbor({"--start", at.c_str(), "--until", until.c_str(), "--frames", dir_text.c_str(),
               "--view", study_view_name(view)});
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::uint8_t> rgb = files.empty() ? std::vector<std::uint8_t>{} : read_rgb(files[0]);
  fs::remove_all(dir);
  return rgb;
}

struct SceneCase {
  const char* scene;
  const char* at;  // a show time inside it
  // The views that hold something other than the screen there: the circle transition's
  // BufferA is the screen's picture with a black disc over its black centre.
  std::vector<StudyView> differ;
};

TEST(StudyView, EachAreaASceneUsesIsSeenAndDiffersFromTheScreen) {
  using V = StudyView;
  const SceneCase cases[] = {
      {"opening", "8", {V::buffer_a, V::buffer_b, V::buffer_c, V::distortion_map}},
      {"cube", "40", {V::buffer_a, V::buffer_b, V::buffer_c, V::distortion_map}},
      {"credits", "90", {V::buffer_a}},
      {"haired_font", "140", {V::buffer_a, V::buffer_b}},
      {"circle_transition", "155.4", {V::buffer_b, V::distortion_map}},
      {"title_fire", "175", {V::buffer_a, V::buffer_b, V::distortion_map}},
  };
  for (const SceneCase& c : cases) {
    const std::vector<std::uint8_t> screen = view_at(c.at, V::screen);
    ASSERT_EQ(screen.size(), kFrameRgbBytes) << c.scene;
    for (std::size_t i = 1; i < kStudyViews; ++i) {
      const auto view = static_cast<StudyView>(i);
      if (!scene_uses(view, c.scene)) continue;
      const std::vector<std::uint8_t> picture = view_at(c.at, view);
      ASSERT_EQ(picture.size(), kFrameRgbBytes) << c.scene << " " << study_view_name(view);
      EXPECT_TRUE(std::any_of(picture.begin(), picture.end(), [](auto b) { return b != 0; }))
          << c.scene << ": " << study_view_name(view) << " is black";
      const bool differs = std::find(c.differ.begin(), c.differ.end(), view) != c.differ.end();
      EXPECT_EQ(picture != screen, differs) << c.scene << " " << study_view_name(view);
    }
  }
}

TEST(StudyView, ScenesDeclareTheAreasTheyUse) {
  EXPECT_FALSE(scene_uses(StudyView::buffer_b, "credits"));
  EXPECT_FALSE(scene_uses(StudyView::distortion_map, "haired_font"));
  EXPECT_FALSE(scene_uses(StudyView::buffer_c, "title_fire"));
  EXPECT_TRUE(scene_uses(StudyView::buffer_c, "opening"));
  EXPECT_FALSE(scene_uses(StudyView::buffer_a, nullptr));
  EXPECT_TRUE(scene_uses(StudyView::screen, nullptr));
}

// The map's colours: no offset is black; each direction has a hue of its own, longer is
// brighter, and lengths past the scale keep its brightest.
TEST(StudyView, MapOffsetsReadAsDirectionAndLength) {
  EXPECT_EQ(map_offset_index(0, 0), 0);
  EXPECT_EQ(map_offset_index(1, 0), 1);  // east, length 1
  EXPECT_EQ(map_offset_index(5, 0), 5);
  EXPECT_EQ(map_offset_index(40, 0), kMapLengths);
  EXPECT_EQ(map_offset_index(0, 3), 1 + 4 * kMapLengths + 2);    // a quarter turn on (down)
  EXPECT_EQ(map_offset_index(-3, 0), 1 + 8 * kMapLengths + 2);   // west
  EXPECT_EQ(map_offset_index(3, -3), 1 + 14 * kMapLengths + 3);  // north-east, length 4.2
}

TEST(StudyView, NamesRoundTripAndUnknownOnesAreRefused) {
  for (std::size_t i = 0; i < kStudyViews; ++i) {
    const auto view = static_cast<StudyView>(i);
    EXPECT_EQ(parse_study_view(study_view_name(view)), view);
  }
  EXPECT_FALSE(parse_study_view("buffer-d"));
  Options options;
  std::ostringstream out;
  std::ostringstream err;
  const char* without_frames[] = {"glimbor", "--headless", "--view", "buffer-a"};
  EXPECT_EQ(parse_options(4, without_frames, options, out, err), kExitUsage);
  const char* unknown[] = {"glimbor", "--headless", "--frames", "d", "--view", "buffer-d"};
  EXPECT_EQ(parse_options(6, unknown, options, out, err), kExitUsage);
}

}  // namespace
}  // namespace glimbor::host
