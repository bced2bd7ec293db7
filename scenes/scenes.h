// The scenes and their effects: the distortion map and the feedback passes, the palette ramps,
// and the six scenes of the show.
#pragma once

#include <cstdint>

#include "objects3d/objects3d.h"
#include "raster/raster.h"

namespace glimbor {

// --- Distortion map and feedback. ---
void build_distortion_map();
void apply_warp_mirrored();
void apply_warp_rotated();
void rotate_upper_half(FrameBuffer& buffer);
std::uint8_t average_pixels(std::uint8_t a, std::uint8_t b);  // signed halving average

// --- Palette ramps. ---
void set_ramp_sky();
void set_ramp_steel();
void set_ramp_green_cyan();
void set_ramp_blue_green();
void set_ramp_banded();
void set_ramp_blue_cyan();

// --- Scenes. ---
void flash_screen(std::uint8_t colour);
void scene_opening();
void scene_cube();
void scene_credits();
void scene_haired_font();
void scene_circle_transition();
void scene_title_fire();

// --- What a host that shows the show's insides may look at. ---
// The work areas a scene draws with or reads (name: the entry point without "scene_"; an
// unknown name uses none).
struct WorkAreasUsed {
  bool buffer_a = false;
  bool buffer_b = false;
  bool buffer_c = false;
  bool distortion_map = false;
};
WorkAreasUsed work_areas_used(const char* scene);
// Where the running scene's frame loop stands, written by the scene before each frame it shows
// and never read back by the show: its stage (where it has stages) and one counter of its own.
struct SceneCounters {
  bool staged = false;
  std::int32_t stage = 0;
  const char* counter = nullptr;  // its name; null: none
  std::int32_t value = 0;
};
SceneCounters& scene_counters();

// For tests: while set, the cube scene cannot obtain its texture-value block.
void set_cube_block_failure(bool fail);

}  // namespace glimbor
