// The vga look drawn on the graphics card: an OpenGL 3.3 context of its own on the window (the
// renderer keeps its own context and takes it back when it draws), the frame as a 320 x 200
// texture, and the monitor look's fragment shader over the picture's rectangle.
#pragma once

#include <memory>
#include <string>

#include "host/common/frame_geometry.h"
#include "host/common/frame_rgb.h"

struct SDL_Window;

namespace glimbor::host {

class GlLook {
 public:
  // window: made with SDL_WINDOW_OPENGL. Null (with error set) where OpenGL 3.3 is not there.
  static std::unique_ptr<GlLook> create(SDL_Window* window, bool vsync, std::string& error);
  ~GlLook();
  GlLook(const GlLook&) = delete;
  GlLook& operator=(const GlLook&) = delete;

  // Makes the context current and draws the picture into rectangle r (from the top left) of
  // the window's drawable of the given size, black around it; present() shows it.
  void draw(const FrameRgb& rgb, int output_width, int output_height, const Rect& r);
  void present();

 private:
  GlLook() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  unsigned program_ = 0;
  unsigned vertex_array_ = 0;
  unsigned texture_ = 0;
  int frame_uniform_ = -1;
  int picture_uniform_ = -1;
};

}  // namespace glimbor::host
