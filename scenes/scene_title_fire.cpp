// The title fire: two rings of colour-cycling dots feed the mirrored feedback, which spreads them
// into green-cyan flames; the title stands over them, is burnt in, and the music fades out.
#include <cstdint>

#include "scenes/frame_loop.h"
#include "scenes/scenes.h"

namespace glimbor {

namespace {

using scene_loop::kFrameBytes;

constexpr std::uint8_t kTitleColour = 150;
constexpr std::uint8_t kTitleGrey = 60;
constexpr std::int16_t kTitleY = 70;
constexpr std::uint16_t kUpdateRate = 5000;
constexpr std::int8_t kLastStage = 6;
constexpr double kRingX = 165.0;
constexpr double kRingY = 99.0;
constexpr double kOuterRadius = 30.0;
constexpr double kInnerRadius = 20.0;
constexpr int kRingSteps = 255;  // of the 256-step tables: index 255 is not used
constexpr int kColourStep = 16;
constexpr std::uint32_t kFadeRefreshes = 320;
constexpr std::uint32_t kRefreshesPerVolumeStep = 5;
constexpr int kFullVolume = 64;

void draw_title(FrameBuffer& buf) {
  draw_text("glimbor", 0, kTitleY, buf, kTitleColour, 1);
}

// Both rings go over what the last frame left in BufferA. The inner ring subtracts what the outer
// one adds, so the two dots of a step share a colour but lie on opposite sides of the centre.
void draw_rings(std::uint16_t phase) {
  FrameBuffer& buf = *BufferA;
  for (int j = 0; j < kRingSteps; ++j) {
    // Each frame shifts the colours by 16 entries, so the pattern repeats after 16 frames: at
    // phase 3, step 250 gets (250 + 48) % 256 = 42.
    const auto colour = static_cast<std::int16_t>((j + kColourStep * phase) % 256);
    const double s = SinTable[static_cast<std::size_t>(j)];
    const double c = CosTable[static_cast<std::size_t>(j)];
    put_pixel(scene_loop::to_coordinate(kRingX + kOuterRadius * s),
              scene_loop::to_coordinate(kRingY + kOuterRadius * c), colour, buf);
    put_pixel(scene_loop::to_coordinate(kRingX - kInnerRadius * s),
              scene_loop::to_coordinate(kRingY - kInnerRadius * c), colour, buf);
  }
}

}  // namespace

void scene_title_fire() {
  build_distortion_map();
  build_sin_cos_tables(1);
  fill_block(BufferA->data(), 0, scene_loop::kBufferClearBytes);
  fill_block(BufferB->data(), 0, scene_loop::kBufferClearBytes);
  set_ramp_green_cyan();
  // Set after the ramp, so entry 150 is grey whatever the ramp put there.
  set_dac_entry(kTitleColour, kTitleGrey, kTitleGrey, kTitleGrey);
  RetraceCounter = 0;
  music_set_update_rate(kUpdateRate);

  std::int8_t stage = -1;
  scene_loop::PositionWatch watch;
  std::uint16_t phase = 0;

  while (!scene_loop::escape_down() && stage < kLastStage) {
    const MusicInfo& info = scene_loop::music_information();
    if (watch.changed(info.position)) {
      ++stage;
      // Drawn once into the feedback's own picture, so the passes that follow work on the title
      // too.
      if (stage == 3) draw_title(*BufferA);
      if (stage == 4) RetraceCounter = 0;
    }
    if (stage == 5 && info.row > 24) stage = 6;

    draw_rings(phase);
    ++phase;
    apply_warp_mirrored();
    // This frame's result is the next frame's starting picture, which is what closes the feedback
    // loop.
    copy_block(BufferA->data(), BufferB->data(), kFrameBytes);
    scene_counters() = {true, stage, "phase", phase};
    wait_retrace();
    wait_retrace();
    copy_block(ScreenPointer->data(), BufferB->data(), kFrameBytes);
    // On the screen only, so the feedback never sees it; the copy above wipes it, hence the redraw
    // each frame.
    if (stage == 2) draw_title(*ScreenPointer);
    const std::uint32_t count = RetraceCounter;
    if ((stage == 4 || stage == 5) && count < kFadeRefreshes) {
      // One step down every five refreshes: count 0 gives 64, count 319 gives 64 - 63 = 1. The
      // limit on count keeps the difference from going negative.
      music_set_master_volume(
          static_cast<std::uint8_t>(kFullVolume - count / kRefreshesPerVolumeStep));
    }
  }
}

}  // namespace glimbor
