// The opening: two white discs circle the centre inside the rotated feedback; the words and
// flashes follow the music, the title finally shaking.
#include <cstdint>

#include "scenes/frame_loop.h"
#include "scenes/scenes.h"

namespace glimbor {

namespace {

using scene_loop::kFrameBytes;

constexpr std::uint8_t kFlashColour = 127;
constexpr std::uint8_t kDiscColour = 100;
constexpr std::int16_t kDiscRadius = 17;
constexpr double kOrbitRadius = 40.0;
constexpr double kOrbitX = 160.0;
constexpr double kOrbitY = 99.0;
constexpr unsigned kOrbitStep = 10;  // of 256 per frame
constexpr std::uint8_t kWordColour = 255;
constexpr std::int16_t kWordY = 70;
constexpr std::int16_t kTitleX = 70;
constexpr int kJitter = 4;

// Sine moves the column and cosine the row. With radius 17 on an orbit of 40 about (160, 99), the
// discs stay within columns 103 to 217 and rows 42 to 156.
void draw_disc(std::uint8_t theta) {
  fill_circle(scene_loop::to_coordinate(kOrbitRadius * SinTable[theta] + kOrbitX),
              scene_loop::to_coordinate(kOrbitRadius * CosTable[theta] + kOrbitY), kDiscRadius,
              kDiscColour, *BufferA);
}

// Words go straight to the screen and not into BufferB, so the feedback does not smear them and
// the next frame's copy removes them.
void draw_words(std::int8_t stage) {
  FrameBuffer& screen = *ScreenPointer;
  switch (stage) {
    case 1:
      draw_text("w h a t", 0, kWordY, screen, kWordColour, 1);
      break;
    case 2:
      draw_text("a", 0, kWordY, screen, kWordColour, 1);
      break;
    case 3:
      draw_text("glimbor", kTitleX, kWordY, screen, kWordColour, 0);
      break;
    case 4:
    case 5: {
      // Drawn anew each frame, row offset first, each less than 4 pixels. Separate statements fix
      // the order of the two calls, which function arguments would leave open.
      const int j1 = runtime_rand() % kJitter;
      const int j2 = runtime_rand() % kJitter;
      draw_text("glimbor", static_cast<std::int16_t>(kTitleX + j2),
                static_cast<std::int16_t>(kWordY + j1), screen, kWordColour, 0);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void scene_opening() {
  build_distortion_map();
  build_sin_cos_tables(1);
  fill_block(BufferA->data(), 0, scene_loop::kBufferClearBytes);
  // The rotation also mirrors rows 0 to 9 of BufferB, which lie ahead of the warped range, so old
  // contents there could show at both ends of the picture.
  fill_block(BufferB->data(), 0, scene_loop::kBufferClearBytes);
  set_ramp_sky();
  music_set_update_rate(0);

  std::int8_t stage = -1;
  scene_loop::PositionWatch watch;
  std::uint16_t disc_counter = 0;

  while (!scene_loop::escape_down() && stage < 6) {
    const MusicInfo& info = scene_loop::music_information();
    if (watch.changed(info.position)) {
      ++stage;
      flash_screen(kFlashColour);
    }
    // If the row is already past 40 at stage 1, this test and the next both fire in one pass, with
    // two flashes.
    if (stage == 1 && info.row > 24) {
      stage = 2;
      flash_screen(kFlashColour);
    }
    if (stage == 2 && info.row > 40) {
      stage = 3;
      flash_screen(kFlashColour);
    }
    if (stage == 5 && info.row > 3) stage = 6;

    if (stage < 5) {
      // The angle wraps at 256: counter 26 gives 260, which becomes 4. Adding 128 puts the second
      // disc half a turn away.
      const auto theta = static_cast<std::uint8_t>(kOrbitStep * disc_counter);
      draw_disc(theta);
      draw_disc(static_cast<std::uint8_t>(theta + 128));
      ++disc_counter;
    }
    apply_warp_rotated();
    copy_block(ScreenPointer->data(), BufferB->data(), kFrameBytes);
    draw_words(stage);
    // From stage 5 on no discs are added and BufferC keeps the last frame that had them.
    if (stage < 5) copy_block(BufferC->data(), BufferB->data(), kFrameBytes);
    scene_counters() = {true, stage, "disc", disc_counter};
    wait_retrace();
    // Closes the feedback loop: the next pass adds its discs to this result and warps it again.
    copy_block(BufferA->data(), BufferB->data(), kFrameBytes);
  }
}

}  // namespace glimbor
