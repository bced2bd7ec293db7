// The show in a window, in real time, with sound: SDL and the window set up.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/escape_control.h"
#include "host/window/show_session.h"
#include "host/window/window.h"

namespace glimbor::host {

namespace {
bool is_invisible_driver(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
         std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
}
}  // namespace

int run_window(const Options& options) {
  // Ctrl+C and SIGTERM end the show through held Escape, not through SDL's quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Without a windowing system only the console's own display may serve; SDL's invisible
  // stand-ins (offscreen, dummy) count as no display unless asked for by name.
  const bool driver_requested = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (!driver_requested && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
  }
  const bool initialised = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (!initialised || (!driver_requested && is_invisible_driver(SDL_GetCurrentVideoDriver()))) {
    std::fprintf(stderr, "glimbor: no display (%s); use --headless to run without a window\n",
                 initialised ? "no windowing system" : SDL_GetError());
    SDL_Quit();
    return kExitUsage;
  }
  std::string error;
  std::unique_ptr<Window> window =
      Window::create("glimbor", options.fullscreen, error, options.scaler);
  if (window == nullptr) {
    std::fprintf(stderr, "glimbor: cannot open a window (%s); use --headless to run without one\n",
                 error.c_str());
    SDL_Quit();
    return kExitUsage;
  }
  install_stop_signals();
  const int status = play_show(*window, options);
  window.reset();
  SDL_Quit();
  return status;
}

}  // namespace glimbor::host
