// The circle transition: whatever the screen shows streams outward through the rotated feedback
// from a black disc at the centre, while the palette darkens; 60 frames, no keys, no music.
#include <cstdint>

#include "scenes/frame_loop.h"
#include "scenes/scenes.h"

namespace glimbor {

namespace {

constexpr int kFrames = 60;
constexpr std::uint16_t kUpdateRate = 20000;
constexpr std::int16_t kDiscRadius = 20;

}  // namespace

void scene_circle_transition() {
  set_dac_entry(255, 0, 0, 0);
  copy_block(BufferB->data(), ScreenPointer->data(), scene_loop::kFrameBytes);
  music_set_update_rate(kUpdateRate);
  for (int i = 0; i < kFrames; ++i) {
    copy_block(BufferA->data(), BufferB->data(), scene_loop::kFrameBytes);
    fill_circle(160, 100, kDiscRadius, 0, *BufferA);
    apply_warp_rotated();
    scene_counters() = {false, 0, "frame", i};
    wait_retrace();
    copy_block(ScreenPointer->data(), BufferB->data(), scene_loop::kFrameBytes);
    set_palette_faded(PaletteShadow.data(), static_cast<std::int16_t>(i / 2));
  }
}

}  // namespace glimbor
