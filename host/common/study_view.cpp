/*
 * Turns a chosen view into a frame the host can show. study_frame copies the incoming frame's
 * descriptor, fills the caller's picture with pixels and a palette, and points the copy at them.
 * The distortion map goes through map_picture, where map_palette and map_offset_index must keep
 * the same index layout, or offsets get the wrong colours. The name functions index their tables
 * by the enum's value, so the enum's order, both tables and kStudyViews have to agree.
 */
#include "host/common/study_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hal/hal.h"
#include "scenes/scenes.h"

namespace glimbor::host {

namespace {
constexpr std::array<const char*, kStudyViews> kNames = {"screen", "buffer-a", "buffer-b",
                                                         "buffer-c", "distortion-map"};
constexpr std::array<const char*, kStudyViews> kLabels = {"screen", "BufferA", "BufferB", "BufferC",
                                                          "distortion map"};
// Whole rows only: the integer division leaves out the entries of an incomplete last row.
constexpr int kMapRows = static_cast<int>(kDistortionMapEntries) / kFrameWidth;
constexpr double kPi = 3.14159265358979323846;
constexpr std::uint8_t kDacMax = 63;
// The shortest offset is shown this bright (of 1), the longest at full brightness.
constexpr double kDimmest = 0.3;

std::size_t index_of(StudyView view) {
  return static_cast<std::size_t>(view);
}

// A fully saturated hue (0 ... 1 round the wheel) at a brightness, as 6-bit components.
std::array<std::uint8_t, 3> hue_colour(double hue, double value) {
  // The wheel has six sectors, and within each one component rises or falls with f. Hue 0.25 gives
  // h = 1.5, sector 1, f = 0.5, so at full brightness the result is {32, 63, 0}.
  const double h = hue * 6;
  const int sector = static_cast<int>(h) % 6;
  const double f = h - std::floor(h);
  const double rising = f;
  const double falling = 1 - f;
  std::array<double, 3> c{};
  switch (sector) {
    case 0:
      c = {1, rising, 0};
      break;
    case 1:
      c = {falling, 1, 0};
      break;
    case 2:
      c = {0, 1, rising};
      break;
    case 3:
      c = {0, falling, 1};
      break;
    case 4:
      c = {rising, 0, 1};
      break;
    default:
      c = {1, 0, falling};
      break;
  }
  std::array<std::uint8_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    out[i] = static_cast<std::uint8_t>(std::lround(c[i] * value * kDacMax));
  }
  return out;
}

void map_palette(std::array<std::uint8_t, 768>& palette) {
  palette.fill(0);
  for (int d = 0; d < kMapDirections; ++d) {
    for (int l = 1; l <= kMapLengths; ++l) {
      // Linear in the length: l = 1 gives 0.3, l = 8 gives 0.65 and l = 15 gives 1.
      const double value = kDimmest + (1 - kDimmest) * (l - 1) / (kMapLengths - 1);
      const auto c = hue_colour(static_cast<double>(d) / kMapDirections, value);
      // Entry 0 stays black for pixels that do not move. The last one filled is 1 + 15 * 15 + 14 =
      // 240, so 241 to 255 stay black too.
      const std::size_t at = (1 + static_cast<std::size_t>(d * kMapLengths + l - 1)) * 3;
      std::copy(c.begin(), c.end(), palette.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
}

void map_picture(const std::uint16_t* map, StudyPicture& picture) {
  picture.pixels.fill(0);
  map_palette(picture.palette);
  for (int y = 0; y < kMapRows; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      // A map entry is the linear position of the source pixel. At x = 2, y = 10 the entry 3205
      // means column 5 of row 10, which is an offset of 3, 0 and index 3.
      const int source = map[y * kFrameWidth + x];
      picture.pixels[static_cast<std::size_t>(y * kFrameWidth + x)] =
          map_offset_index(source % kFrameWidth - x, source / kFrameWidth - y);
    }
  }
}
}  // namespace

const char* study_view_name(StudyView view) {
  return kNames[index_of(view)];
}

const char* study_view_label(StudyView view) {
  return kLabels[index_of(view)];
}

std::optional<StudyView> parse_study_view(std::string_view name) {
  for (std::size_t i = 0; i < kStudyViews; ++i) {
    if (name == kNames[i]) return static_cast<StudyView>(i);
  }
  return std::nullopt;
}

std::string_view study_view_choices() {
  // Written out separately from kNames, so a changed name has to be changed in both.
  return "screen|buffer-a|buffer-b|buffer-c|distortion-map";
}

bool scene_uses(StudyView view, const char* scene) {
  const WorkAreasUsed used = work_areas_used(scene);
  switch (view) {
    case StudyView::screen:
      return true;
    case StudyView::buffer_a:
      return used.buffer_a;
    case StudyView::buffer_b:
      return used.buffer_b;
    case StudyView::buffer_c:
      return used.buffer_c;
    case StudyView::distortion_map:
      return used.distortion_map;
  }
  // Reached only by a value outside the enumerators.
  return false;
}

std::uint8_t map_offset_index(int dx, int dy) {
  const double length = std::hypot(dx, dy);
  // Offsets longer than 15 pixels share the last level. Any whole-pixel offset other than 0, 0 is
  // at least 1 long, so level 0 means no offset.
  const long level = std::clamp(std::lround(length), 0L, static_cast<long>(kMapLengths));
  if (level == 0) return 0;
  double turn = std::atan2(dy, dx) / (2 * kPi);
  // atan2 gives the upper half of the screen negative angles; a full turn brings them into 0 to 1.
  // For 0, -2 the turn goes from -0.25 to 0.75, which is direction 12 and index 1 + 180 + 1 = 182.
  if (turn < 0) turn += 1;
  // Rounding can reach 16 just below a full turn; the remainder takes that back to direction 0.
  const int direction = static_cast<int>(std::lround(turn * kMapDirections)) % kMapDirections;
  return static_cast<std::uint8_t>(1 + direction * kMapLengths + (level - 1));
}

pc::Frame study_frame(StudyView view, const pc::Frame& frame, StudyPicture& picture) {
  // picture is left untouched here, and the result still points at the caller's own pixels and
  // palette.
  if (view == StudyView::screen) return frame;
  const WorkAreaView areas = work_area_view();
  pc::Frame out = frame;
  out.video_mode = pc::kModeGraphics320x200;
  out.display_enabled = true;
  out.pixels = picture.pixels.data();
  out.palette = picture.palette.data();
  if (frame.palette != nullptr) {
    std::memcpy(picture.palette.data(), frame.palette, picture.palette.size());
  } else {
    picture.palette.fill(0);
  }
  const FrameBuffer* buffer = view == StudyView::buffer_a   ? areas.buffer_a
                              : view == StudyView::buffer_b ? areas.buffer_b
                              : view == StudyView::buffer_c ? areas.buffer_c
                                                            : nullptr;
  if (view == StudyView::distortion_map && areas.distortion_map != nullptr) {
    map_picture(areas.distortion_map, picture);
  } else if (buffer != nullptr) {
    std::memcpy(picture.pixels.data(), buffer->data(), kFramePixels);
  } else {
    // The area's pointer is null. The palette is cleared as well, since colour 0 of the show's
    // palette need not be black.
    picture.pixels.fill(0);
    picture.palette.fill(0);
  }
  return out;
}

}  // namespace glimbor::host
