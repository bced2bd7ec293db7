// The show in a window, in real time, with sound: SDL and the window set up.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/escape_control.h"
#include "host/window/show_session.h"
#include "host/window/window.h"

namespace glimbor::host {

int run_window(const Options& options) {
  // Ctrl+C and SIGTERM end the show through held Escape, not through SDL's quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::string why;
  if (!init_visible_video(why)) {
    std::fprintf(stderr, "glimbor: no display (%s); use --headless to run without a window\n",
                 why.c_str());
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
