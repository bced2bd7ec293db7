// glimbor-view: a model file's objects turning in a window, or an Animator image with its
// palette, shown through the substitute PC's screen and DAC like the show.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "objects3d/objects3d.h"

namespace glimbor::host {

struct ViewOptions {
  std::string file;
  std::string png;            // headless: write one frame here
  bool raw = false;           // ... as 320 x 200 instead of 4:3
  int mode = 2;               // render mode of the model's objects
  std::uint32_t frames = 24;  // headless: frames turned before the picture
  bool fullscreen = false;
};

// Parses the command line. Returns the exit status when the program ends here (help: 0,
// errors: kExitUsage), none to go on.
std::optional<int> parse_view_options(int argc, const char* const* argv, ViewOptions& options,
                                      std::ostream& out, std::ostream& err);

// True when the file starts with the Animator image magic 0x9119.
bool is_cel_file(const std::string& path);

// What the viewer shows, drawn into the installed machine's video memory. The machine must be
// in mode 0x13 before load (the mode switch resets the DAC).
class ViewScene {
 public:
  ViewScene();
  ~ViewScene();
  ViewScene(const ViewScene&) = delete;
  ViewScene& operator=(const ViewScene&) = delete;

  // Loads a model file or an image; on failure returns false and sets error.
  bool load(const std::string& path, std::uint8_t mode, std::string& error);
  bool is_image() const { return image_; }
  void set_mode(std::uint8_t mode);
  std::uint8_t mode() const { return mode_; }
  // Angle increments applied to every object each frame (256 steps a turn).
  void set_spin(std::uint8_t da, std::uint8_t db, std::uint8_t dc);
  void nudge_spin(int da, int db, int dc);
  void toggle_pause();
  // Turns the objects one step and draws the next picture onto the screen.
  void frame();
  const World& world() const { return world_; }

 private:
  void fit_objects();
  void apply_mode();

  World world_;
  std::unique_ptr<FrameBuffer> back_;
  std::unique_ptr<FrameBuffer> texture_;
  bool image_ = false;
  bool paused_ = false;
  std::uint8_t mode_ = 2;
  std::uint8_t da_ = 1, db_ = 2, dc_ = 0;
};

// The window: keys 0-4 render mode, arrows and A/Z steer the turn, space pauses, Escape or Q
// quits. Returns the exit status.
int run_view_window(const ViewOptions& options);
// Headless: one frame after options.frames steps, written as PNG. Returns the exit status.
int run_view_png(const ViewOptions& options);

// A 320 x 200 frame as a 4:3 picture of width x (width * 3 / 4): rows and columns copied
// nearest-neighbour to an integer multiple, then filtered linearly to the size, as the window
// shows it.
std::vector<std::uint8_t> four_by_three(const FrameRgb& rgb, int width);

}  // namespace glimbor::host
