// The SDL2 window of the show and the viewer: 4:3, sharp pixels, resizable.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/common/frame_geometry.h"
#include "host/common/frame_mix.h"
#include "host/common/frame_rgb.h"
#include "host/common/monitor_look.h"
#include "host/common/options.h"
#include "host/common/received_frames.h"
#include "host/window/gl_look.h"
#include "host/window/sharp_scaler.h"
#include "pc/pc.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace glimbor::host {

// The window: 4:3, sharp pixels, resizable.
class Window {
 public:
  // Creates the window (the video subsystem must be initialised): with vsync, presents wait
  // for the display's refresh where the renderer can. Only the renderer that draws is made:
  // none when the processor scales (asked for, or the display has no graphics hardware). On
  // failure returns null and sets error.
  static std::unique_ptr<Window> create(const char* title, bool fullscreen, std::string& error,
                                        Scaler scaler = Scaler::automatic, bool vsync = false,
                                        Look look = Look::sharp);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows a picture and keeps it for redraws and screenshots.
  void show(const FrameRgb& rgb);
  // Shows frame a, mixed with b by weight (of 256; 0: a alone), and keeps them for redraws.
  // Only the rows that changed since the last present are scaled and sent.
  void present(const FramePtr& a, const FramePtr& b, std::uint32_t weight);
  // Handles the window's own events (resize and expose, F11 and Alt+Enter for fullscreen, F12
  // for a screenshot, L for the next look) and passes every event to on_event.
  void pump(const std::function<void(const SDL_Event&)>& on_event);
  void toggle_fullscreen();
  bool fullscreen() const;
  // In fullscreen: switches the display to a mode of about 70 Hz if it has one; true if so.
  bool use_70_hz_mode();
  void hide();
  void set_title(const char* title);
  // Saves the current picture as glimbor-YYYYmmdd-HHMMSS.png in the current directory and
  // returns its name (empty on failure, with a message on stderr).
  std::string save_screenshot();

  // The look asked for, and the one the picture shows at its present size.
  Look look() const { return look_; }
  Look shown_look() const;

  // The display's refresh rate (0: unknown), and whether presents wait for it.
  double refresh_hz() const;
  bool waits_for_refresh() const { return vsync_; }

 private:
  Window() = default;
  void redraw();
  bool prepare_scaler(int output_width, int output_height);
  bool use_window_surface();
  void redraw_surface();
  void upload();  // the picture shown, to the 320 x 200 texture
  // Frame row y of what is shown, for the surface: indices into colours_, or pixels.
  SharpScaler::SourceRow surface_row(int y);
  const FrameRgb& picture();
  // What the window shows: the picture with the frame's overlay drawn over it.
  const FrameRgb& shown();
  // The vga look into the window's surface (the rows that changed), or into a texture of the
  // picture's size for the renderer (all rows).
  void look_surface(SDL_Surface* surface, const Rect& r);
  bool look_texture(const Rect& r);
  // The look's OpenGL path, made at its first use; null where the window has none.
  GlLook* gl_look();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;   // 320 x 200, sampled nearest
  SDL_Texture* scaled_ = nullptr;  // integer multiple of the frame, sampled linear
  int scale_x_ = 0;
  int scale_y_ = 0;
  bool vsync_ = false;
  // Without a hardware renderer: the frame is scaled here and drawn into the window's surface.
  bool software_ = false;
  SharpScaler scaler_;
  std::uint32_t surface_format_ = 0;
  std::array<std::uint32_t, 256> colours_{};  // a's palette in the surface's format
  FrameMix mix_;                              // a and b mixed, when blending
  std::vector<std::uint32_t> row_;            // one frame row, mapped
  std::array<bool, kFrameHeight> changed_{};
  std::vector<SharpScaler::OutputRows> written_;
  Look look_ = Look::sharp;
  MonitorLook monitor_;
  std::vector<MonitorLook::OutputRows> look_written_;
  SDL_Texture* look_texture_ = nullptr;  // the renderer's: the picture in the vga look
  std::vector<std::uint32_t> look_pixels_;
  std::unique_ptr<GlLook> gl_look_;
  bool gl_look_tried_ = false;
  // What is shown: a picture (the viewer), or frames of the show mixed by a weight.
  FrameRgb rgb_{};
  FramePtr a_;
  FramePtr b_;
  std::uint32_t weight_ = 0;
  bool rgb_stale_ = false;                       // rgb_ is to be made from the frames
  std::shared_ptr<const OverlayLayer> overlay_;  // over the picture, not in screenshots
  FrameRgb shown_{};
  bool shown_stale_ = false;
  bool dirty_ = true;  // the window needs drawing even if the picture is the same
};

// Starts SDL's video on a display a person can see. Without a windowing system only the
// console's own display may serve; SDL's invisible stand-ins (offscreen, dummy) count as no
// display unless asked for by name (SDL_VIDEODRIVER). On failure SDL is shut again and why says
// what is missing.
bool init_visible_video(std::string& why);

// The show in the window with its sound; returns the exit status.
int run_window(const Options& options);

}  // namespace glimbor::host
