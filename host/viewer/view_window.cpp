// glimbor-view in a window: the machine runs in real time and presents each frame at its
// retrace; the window shows it 4:3 like the show's window.
#include <SDL.h>

#include <cstdio>

#include "hal/hal.h"
#include "host/common/options.h"
#include "host/viewer/view_scene.h"
#include "host/viewer/viewer.h"
#include "host/window/window.h"

namespace glimbor::host {
namespace {

// Added to a per-frame angle increment, so a key press changes the speed of the turn, not the
// angle. Key repeats are not filtered out, so holding a key keeps changing the speed.
constexpr int kSpinStep = 1;

// Keys: returns false when the viewer should end.
bool handle_key(const SDL_KeyboardEvent& key, ViewScene& scene) {
  const SDL_Keycode k = key.keysym.sym;
  if (k == SDLK_ESCAPE || k == SDLK_q) return false;
  // SDL's digit keycodes are consecutive, so the difference is the mode: SDLK_3 - SDLK_0 gives 3.
  if (k >= SDLK_0 && k <= SDLK_4) scene.set_mode(static_cast<std::uint8_t>(k - SDLK_0));
  if (k == SDLK_LEFT) scene.nudge_spin(0, -kSpinStep, 0);
  if (k == SDLK_RIGHT) scene.nudge_spin(0, kSpinStep, 0);
  if (k == SDLK_UP) scene.nudge_spin(0, 0, -kSpinStep);
  if (k == SDLK_DOWN) scene.nudge_spin(0, 0, kSpinStep);
  if (k == SDLK_a) scene.nudge_spin(kSpinStep, 0, 0);
  if (k == SDLK_z) scene.nudge_spin(-kSpinStep, 0, 0);
  if (k == SDLK_SPACE) scene.toggle_pause();
  if (k == SDLK_w) scene.set_winding_reversed(!scene.winding_reversed());
  return true;
}

}  // namespace

int run_view_window(const ViewOptions& options) {
  std::string error;
  if (!init_visible_video(error)) {
    std::fprintf(stderr, "glimbor-view: no display (%s); use --png OUT to write a frame instead\n",
                 error.c_str());
    return kExitUsage;
  }
  ViewInput input;
  // The file is read before the window is created, so a file that cannot be read ends the run with
  // status 1 and no window opened.
  if (!read_view_input(options.file, input, error)) {
    std::fprintf(stderr, "glimbor-view: %s\n", error.c_str());
    SDL_Quit();
    return 1;
  }
  const std::string title = "glimbor-view - " + options.file;
  std::unique_ptr<Window> window = Window::create(title.c_str(), options.fullscreen, error);
  if (window == nullptr) {
    std::fprintf(stderr, "glimbor-view: cannot open a window (%s)\n", error.c_str());
    SDL_Quit();
    return kExitUsage;
  }
  pc::Machine machine(pc::TimeKind::real);
  install_machine(&machine);
  set_video_mode(pc::kModeGraphics320x200);
  int status = 0;
  {
    // The inner block destroys the scene while the machine is still installed.
    ViewScene scene;
    scene.set_winding_reversed(!options.file_winding);
    if (!scene.load(input, static_cast<std::uint8_t>(options.mode), error)) {
      std::fprintf(stderr, "glimbor-view: %s\n", error.c_str());
      status = 1;
    } else {
      bool running = true;
      FrameRgb rgb{};
      // Keys are handled here, before the frame is converted and shown. running only ever goes
      // from true to false, so later events in the same pump cannot undo a quit.
      machine.set_display([&](const pc::Frame& frame) {
        window->pump([&](const SDL_Event& e) {
          if (e.type == SDL_QUIT) running = false;
          if (e.type == SDL_KEYDOWN && !handle_key(e.key, scene)) running = false;
        });
        frame_to_rgb(frame, rgb);
        window->show(rgb);
      });
      while (running) {
        scene.frame();
        wait_retrace();
      }
      // The callback holds references to running, rgb and scene, so it is removed before they go
      // out of scope.
      machine.set_display(nullptr);
    }
  }
  install_machine(nullptr);
  // Released by hand because the unique_ptr would otherwise destroy the window at return, after
  // SDL_Quit.
  window.reset();
  SDL_Quit();
  return status;
}

}  // namespace glimbor::host
