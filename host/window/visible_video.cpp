// Finding out whether SDL's video reaches a display a person can see.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "host/window/window.h"

namespace glimbor::host {
namespace {

bool is_invisible_driver(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
         std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
}

}  // namespace

bool init_visible_video(std::string& why) {
  // Being set is enough: even an empty SDL_VIDEODRIVER counts as a request.
  const bool driver_requested = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (!driver_requested && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    // The hint must come before SDL_Init, which picks the driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
  }
  const bool initialised = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (initialised && (driver_requested || !is_invisible_driver(SDL_GetCurrentVideoDriver()))) {
    return true;
  }
  // SDL's message is copied into why before SDL_Quit shuts the library that owns the text.
  why = initialised ? "no windowing system" : SDL_GetError();
  SDL_Quit();
  return false;
}

}  // namespace glimbor::host
