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
#include "host/common/show_timeline.h"
#include "host/common/study_overlay.h"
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

// The seek bar's marks are where a headless run's summary puts the scenes, with either device.
TEST(ShowTimeline, MarksTheScenesWhereAWholeRunStartsThem) {
  for (const bool silent : {false, true}) {
    const std::string json = temp_path("timeline.json").string();
    std::vector<const char*> args = {"--json", json.c_str()};
    if (silent) args.push_back("--no-sound");
    run_glimbor(args);
    const std::vector<std::uint8_t> bytes = read_file(json);
    fs::remove(json);
    const std::string text(bytes.begin(), bytes.end());
    const ShowTimeline& timeline = show_timeline(silent);
    std::size_t at = 0;
    for (std::size_t step = 0; step < kSceneSteps; ++step) {
      at = text.find("\"first_frame\": ", at);
      ASSERT_NE(at, std::string::npos) << step;
      at += 15;
      EXPECT_EQ(std::stoull(text.substr(at)), timeline.first_frames[step]) << silent << step;
    }
    const std::size_t frames = text.find("\"frames\": ");
    ASSERT_NE(frames, std::string::npos);
    EXPECT_EQ(std::stoull(text.substr(frames + 10)), timeline.frames) << silent;
  }
}

// The layer covers the picture only where something is drawn, in its own colours, and lets
// the picture show through the shaded backing.
TEST(StudyOverlay, DrawsOverThePictureOnlyWhereItHasSomething) {
  OverlayLayer layer;
  std::array<std::uint8_t, 768> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i % 64);
  StudyInfo info;
  info.frame = 6000;
  info.time = frame_time(6000);
  info.timeline = &show_timeline(false);
  info.step = 2;
  info.palette = palette.data();
  draw_display(info, layer);
  EXPECT_FALSE(layer.empty);
  // Along the bottom only, and the picture shows through the backing between the lines.
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    if (i / kFrameWidth < 170) {
      ASSERT_EQ(layer.cover[i], 0) << i;
    }
  }
  // The scene marks on the seek bar: the credits start at frame 4651 of 13728.
  const int credits_x = 8 + (kFrameWidth - 16) * 4651 / 13728;
  const std::size_t mark = static_cast<std::size_t>(188 * kFrameWidth + credits_x);
  EXPECT_EQ(layer.cover[mark], 255);
  EXPECT_LT(layer.cover[mark + 3], 255);  // beside it the shaded backing

  draw_study(info, layer);
  // The palette strip: colour c in column 32 + c, as the DAC widens it.
  const std::size_t strip = static_cast<std::size_t>(32 * kFrameWidth + 32 + 200);
  EXPECT_EQ(layer.rgb[strip * 3], widen_component(palette[600]));
  EXPECT_EQ(layer.rgb[strip * 3 + 2], widen_component(palette[602]));

  std::array<std::uint8_t, kFrameWidth * 3> row{};
  row.fill(100);
  composite_row(layer, 100, row.data());  // a row the layer leaves alone
  EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](auto b) { return b == 100; }));
  composite_row(layer, 188, row.data());
  EXPECT_EQ(row[static_cast<std::size_t>(credits_x) * 3], 255);  // the mark's yellow
  EXPECT_EQ(row[static_cast<std::size_t>(credits_x) * 3 + 2], 40);
  layer.clear();
  EXPECT_TRUE(layer.empty);
  EXPECT_TRUE(std::all_of(layer.cover.begin(), layer.cover.end(), [](auto c) { return c == 0; }));
}

}  // namespace
}  // namespace glimbor::host
