// What glimbor-view draws: a model file's objects turning, or an Animator image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hal/hal.h"
#include "objects3d/objects3d.h"

namespace glimbor::host {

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

}  // namespace glimbor::host
