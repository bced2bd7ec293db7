#include "scenes/frame_loop.h"
#include "scenes/scenes.h"

namespace glimbor {

// The flash stays up for one refresh, until the caller next copies a frame to the screen.
void flash_screen(std::uint8_t colour) {
  wait_retrace();
  fill_block(ScreenPointer->data(), colour, scene_loop::kFrameBytes);
  wait_retrace();
}

}  // namespace glimbor
