// The show in a window, in real time, with sound.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/hal.h"
#include "host/common/audio_rate.h"
#include "host/common/escape_control.h"
#include "host/window/sdl_audio.h"
#include "host/window/window.h"
#include "show/show.h"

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

  pc::Machine machine(pc::TimeKind::real);
  install_machine(&machine);
  SdlAudioOutput audio;
  kit::Setup setup;
  setup.scheduler = &machine;
  setup.device = options.no_sound ? kit::DeviceKind::silent : kit::DeviceKind::output;
  setup.output = &audio;
  setup.set_text_mode = [&machine] { machine.bios_set_mode(pc::kModeText80x25); };
  setup.rate = kAudioRate;
  kit::configure(setup);

  EscapeControl escape([&machine](std::uint8_t code) { machine.key_event(code); },
                       options.escape_at, options.max_seconds);
  bool closed = false;
  machine.set_display([&](const pc::Frame& frame) {
    escape.new_frame();
    window->pump([&](const SDL_Event& e) {
      if (e.type == SDL_QUIT) {
        escape.hold();
        if (!closed) window->hide();
        closed = true;
      } else if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.repeat == 0 &&
                 e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        escape.key(e.type == SDL_KEYDOWN ? pc::kScanEscape : pc::kScanEscape | pc::kScanRelease);
      }
    });
    escape.at_frame(frame);
    if (!closed) window->show(frame);
  });

  const int status = run_show();

  machine.set_display(nullptr);
  install_machine(nullptr);
  window.reset();
  SDL_Quit();
  return status;
}

}  // namespace glimbor::host
