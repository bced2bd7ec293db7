// The SDL2 window of the show and the viewer: 4:3, sharp pixels, resizable.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/common/frame_rgb.h"
#include "host/common/options.h"
#include "host/window/sharp_scaler.h"
#include "pc/pc.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace glimbor::host {

// The window: 4:3, sharp pixels, resizable, no vsync.
class Window {
 public:
  // Creates the window (the video subsystem must be initialised). On failure returns null and
  // sets error.
  static std::unique_ptr<Window> create(const char* title, bool fullscreen, std::string& error,
                                        Scaler scaler = Scaler::automatic);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows a picture and keeps it for redraws and screenshots.
  void show(const FrameRgb& rgb);
  // Shows a presented frame as the monitor would (text mode: black).
  void show(const pc::Frame& frame);
  // Handles the window's own events (resize and expose, F11 and Alt+Enter for fullscreen, F12
  // for a screenshot) and passes every event to on_event.
  void pump(const std::function<void(const SDL_Event&)>& on_event);
  void toggle_fullscreen();
  void hide();
  // Saves the current picture as glimbor-YYYYmmdd-HHMMSS.png in the current directory and
  // returns its name (empty on failure, with a message on stderr).
  std::string save_screenshot();

 private:
  Window() = default;
  void redraw();
  bool prepare_scaler(int output_width, int output_height);
  bool use_window_surface();
  void redraw_surface();
  void map_rgb();
  const FrameRgb& picture();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;   // 320 x 200, sampled nearest
  SDL_Texture* scaled_ = nullptr;  // integer multiple of the frame, sampled linear
  int scale_x_ = 0;
  int scale_y_ = 0;
  // Without a hardware renderer: the frame is scaled here and drawn into the window's surface.
  bool software_ = false;
  SharpScaler scaler_;
  std::vector<std::uint32_t> mapped_;  // the picture in the surface's pixel format
  std::uint32_t mapped_format_ = 0;
  // The picture as last shown: RGB, or (while rgb_ is stale) the frame's indices and palette.
  FrameRgb rgb_{};
  bool rgb_stale_ = false;
  bool graphics_ = false;
  std::array<std::uint8_t, kFramePixels> pixels_{};
  std::array<std::uint8_t, 768> palette_{};
  bool dirty_ = true;  // the window needs drawing even if the picture is the same
};

// The show in the window with its sound; returns the exit status.
int run_window(const Options& options);

}  // namespace glimbor::host
