// The views of the show's insides: in place of the picture the VGA shows, a work buffer as it
// is at this frame through the current palette, or the distortion map with its offsets as
// colours. Read through the hardware layer's view of the work areas; the show sees nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/common/frame_rgb.h"
#include "pc/pc.h"

namespace glimbor::host {

enum class StudyView { screen, buffer_a, buffer_b, buffer_c, distortion_map };
inline constexpr std::size_t kStudyViews = 5;

// The names --view takes ("screen", "buffer-a", ...), and those of the show's code ("BufferA").
const char* study_view_name(StudyView view);
const char* study_view_label(StudyView view);
std::optional<StudyView> parse_study_view(std::string_view name);
// "screen|buffer-a|...", for help texts.
std::string_view study_view_choices();

// Whether the scene (its entry point's name without "scene_"; null: none) works with the view's
// area. The screen is always in use.
bool scene_uses(StudyView view, const char* scene);

// The distortion map's palette: index 0 for no offset, then 16 directions of 15 lengths each,
// the hue telling the direction, the brightness the length (1 to 15 pixels and more).
inline constexpr int kMapDirections = 16;
inline constexpr int kMapLengths = 15;
// The map's index for a pixel whose source lies dx, dy away.
std::uint8_t map_offset_index(int dx, int dy);

struct StudyPicture {
  std::array<std::uint8_t, kFramePixels> pixels{};
  std::array<std::uint8_t, 768> palette{};  // 6-bit components, as the DAC holds them
};

// The frame as the view shows it. Screen: the frame itself. A buffer: a graphics frame of its
// first 64000 bytes through the frame's palette. The distortion map: its rows 0-100 as offsets
// (rows below it black). Before the work areas are handed out the picture is black. picture
// holds what the returned frame points at.
pc::Frame study_frame(StudyView view, const pc::Frame& frame, StudyPicture& picture);

}  // namespace glimbor::host
