// What glimbor-view draws: a model file's objects turning, or an Animator image.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hal/hal.h"
#include "host/viewer/view_input.h"
#include "objects3d/objects3d.h"

namespace glimbor::host {

// What the viewer shows, drawn into the installed machine's video memory. The machine must be
// in mode 0x13 before load (the mode switch resets the DAC).
class ViewScene {
 public:
  ViewScene();
  ~ViewScene();
  ViewScene(const ViewScene&) = delete;
  ViewScene& operator=(const ViewScene&) = delete;

  // Where the readers' messages go: standard output unless set (standard error when the
  // picture itself goes to standard output).
  void set_messages(std::FILE* to) { messages_ = to; }
  // Loads the model or the image. The readers' messages go to set_messages, each line ended;
  // warnings (an image cut short, objects that could not be read) go to standard error. Returns
  // false, with error set, when the file was refused or nothing of it can be drawn.
  bool load(const ViewInput& input, std::uint8_t mode, std::string& error);
  bool is_image() const { return image_; }
  void set_mode(std::uint8_t mode);
  std::uint8_t mode() const { return mode_; }
  // Exported models run their faces counter-clockwise seen from outside, and the reader mirrors
  // them (it swaps x and y): each face's winding is reversed after loading so that the renderer
  // keeps the faces that face the viewer. Off: the faces as the reader gives them.
  void set_winding_reversed(bool reversed);
  bool winding_reversed() const { return reversed_; }
  // Angle increments applied to every object each frame (256 steps a turn).
  void set_spin(std::uint8_t da, std::uint8_t db, std::uint8_t dc);
  void nudge_spin(int da, int db, int dc);
  void toggle_pause();
  // Turns the objects one step and draws the next picture onto the screen, with the file's
  // name, its counts and the mode in the corner.
  void frame();
  const World& world() const { return world_; }

 private:
  bool load_model(const ViewInput& input, std::string& error);
  bool load_image(const ViewInput& input, std::string& error);
  void keep_drawable_objects();
  void reverse_windings();
  void apply_mode();
  void correct_depths();
  void draw_overlay();

  World world_;
  // Each drawable object's vertices as read, scaled so that the scene's radius is 1: every mode
  // fits the model from these.
  std::vector<std::vector<std::array<double, 3>>> unit_vertices_;
  double largest_unit_area_ = 0;  // the largest face's doubled area at radius 1
  std::unique_ptr<FrameBuffer> back_;
  std::unique_ptr<FrameBuffer> texture_;
  std::string title_;   // the file's name
  std::string counts_;  // objects, vertices, faces
  std::FILE* messages_ = stdout;
  bool image_ = false;
  bool paused_ = false;
  bool reversed_ = true;
  std::uint8_t mode_ = 2;
  std::uint8_t da_ = 1, db_ = 2, dc_ = 0;
};

}  // namespace glimbor::host
