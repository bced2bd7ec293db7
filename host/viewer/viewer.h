// glimbor-view: a model file's objects turning in a window, or an Animator image with its
// palette, shown through the substitute PC's screen and DAC like the show.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/common/frame_rgb.h"

namespace glimbor::host {

struct ViewOptions {
  std::string file;
  std::string png;            // headless: write one frame here
  bool raw = false;           // ... as 320 x 200 instead of 4:3
  int mode = 2;               // render mode of the model's objects
  std::uint32_t frames = 24;  // headless: frames turned before the picture
  bool fullscreen = false;
  bool file_winding = false;  // draw the faces as the reader gives them (not reversed)
};

// Parses the command line. Returns the exit status when the program ends here (help: 0,
// errors: kExitUsage), none to go on.
std::optional<int> parse_view_options(int argc, const char* const* argv, ViewOptions& options,
                                      std::ostream& out, std::ostream& err);

// The window: keys 0-4 render mode, arrows and A/Z steer the turn, W reverses the faces'
// winding, space pauses, Escape or Q quits. Returns the exit status: 1 when the file cannot be
// shown, kExitUsage without a display.
int run_view_window(const ViewOptions& options);
// Headless: one frame after options.frames steps, written as PNG. Returns the exit status: 1
// when the file cannot be shown or the picture not written.
int run_view_png(const ViewOptions& options);

// A 320 x 200 frame as a 4:3 picture of width x (width * 3 / 4): rows and columns copied
// nearest-neighbour to an integer multiple, then filtered linearly to the size, as the window
// shows it.
std::vector<std::uint8_t> four_by_three(const FrameRgb& rgb, int width);

}  // namespace glimbor::host
