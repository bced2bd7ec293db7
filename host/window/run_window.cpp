// The show in a window, in real time, with sound. The show runs on a thread of its own and
// hands each frame over as its field is drawn; this thread handles the window's events and
// presents the frames at the display's refreshes as the pacing picks them, so a present that
// waits for the display never holds the show's clock up.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "hal/hal.h"
#include "host/common/audio_rate.h"
#include "host/common/escape_control.h"
#include "host/window/pacing.h"
#include "host/window/present_stats.h"
#include "host/window/received_frames.h"
#include "host/window/sdl_audio.h"
#include "host/window/window.h"
#include "show/show.h"

namespace glimbor::host {

namespace {
// A frame is in the window's hands this long after its field has been drawn.
constexpr pc::Nanos kHandOver = 2'000'000;
// With vsync the picture is drawn this long before the refresh it is for.
constexpr pc::Nanos kDrawAhead = 3'000'000;
// The window's events are looked at at least this often.
constexpr pc::Nanos kEventsEvery = 20'000'000;
constexpr double kUnknownDisplayHz = 60;
constexpr pc::Nanos kDelaySmoothing = 16;  // presents over which the presentation delay is averaged

bool is_invisible_driver(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
         std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
}

const char* pacing_word(Pacing p) {
  return p == Pacing::exact ? "exact" : p == Pacing::blend ? "blend" : "vsync";
}

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Key events from the window for the show's thread, which hands them to the keyboard at its
// next frame.
class KeyMailbox {
 public:
  void key(std::uint8_t scancode) {
    std::lock_guard lock(mutex_);
    keys_.push_back(scancode);
  }
  void hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void deliver(EscapeControl& escape) {
    std::vector<std::uint8_t> keys;
    bool hold = false;
    {
      std::lock_guard lock(mutex_);
      keys.swap(keys_);
      hold = hold_;
    }
    for (std::uint8_t k : keys) escape.key(k);
    if (hold) escape.hold();
  }

 private:
  std::mutex mutex_;
  std::vector<std::uint8_t> keys_;
  bool hold_ = false;
};

FramePtr find_frame(const std::vector<FramePtr>& frames, std::uint64_t number) {
  for (const FramePtr& f : frames) {
    if (f->stamp.number == number) return f;
  }
  return nullptr;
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
      Window::create("glimbor", options.fullscreen, error, options.scaler, true);
  if (window == nullptr) {
    std::fprintf(stderr, "glimbor: cannot open a window (%s); use --headless to run without one\n",
                 error.c_str());
    SDL_Quit();
    return kExitUsage;
  }
  const bool mode_70 = options.fullscreen && options.pacing != Pacing::vsync &&
                       options.pacing != Pacing::blend && window->use_70_hz_mode();
  const double display_hz = window->refresh_hz();
  const PacingChoice choice = choose_pacing(options.pacing, display_hz, false, mode_70);
  if (options.pacing == Pacing::automatic) {
    std::printf("glimbor: pacing %s: %s\n", pacing_word(choice.pacing), choice.reason.c_str());
    std::fflush(stdout);
  }
  const auto refresh =
      static_cast<pc::Nanos>(1e9 / (display_hz > 0 ? display_hz : kUnknownDisplayHz));
  install_stop_signals();
  // The sound system starts here, on the thread that started the video.
  const bool sound = !options.no_sound && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;

  pc::Machine machine(pc::TimeKind::real);
  ReceivedFrames frames;
  KeyMailbox keys;
  // From a field's start to its picture on the display, as the presents measure it.
  std::atomic<pc::Nanos> shown_after{kContentPeriod + kHandOver + refresh / 2};
  int status = 0;
  SdlAudioOutput audio;
  std::thread show([&] {
    install_machine(&machine);
    kit::Setup setup;
    setup.scheduler = &machine;
    setup.device = sound ? kit::DeviceKind::output : kit::DeviceKind::silent;
    setup.output = &audio;
    setup.seen_at = [&shown_after](pc::Nanos t) {
      return pc::field_seen_from(t) + shown_after.load(std::memory_order_relaxed);
    };
    setup.set_text_mode = [&machine] { machine.bios_set_mode(pc::kModeText80x25); };
    setup.rate = kAudioRate;
    kit::configure(setup);
    EscapeControl escape([&machine](std::uint8_t code) { machine.key_event(code); },
                         options.escape_at, options.max_seconds);
    machine.set_display([&](const pc::Frame& frame) {
      escape.new_frame();
      keys.deliver(escape);
      escape.at_frame(frame);
      frames.receive(frame);
    });
    status = run_show();
    machine.set_display(nullptr);
    install_machine(nullptr);
    frames.finish();
  });

  Pacer pacer(choice.pacing, kHandOver);
  PresentStats stats;
  const double wall_start = steady_seconds() - seconds_since_process_start();
  bool closed = false;
  const bool exact = choice.pacing == Pacing::exact;
  const bool vsync = window->waits_for_refresh();
  pc::Nanos next_refresh = machine.now() + refresh;
  while (!frames.finished()) {
    window->pump([&](const SDL_Event& e) {
      if (e.type == SDL_QUIT) {
        keys.hold();
        if (!closed) window->hide();
        closed = true;
      } else if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.repeat == 0 &&
                 e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        keys.key(e.type == SDL_KEYDOWN ? pc::kScanEscape : pc::kScanEscape | pc::kScanRelease);
      }
    });
    std::vector<FramePtr> kept = frames.snapshot();
    std::vector<FrameStamp> stamps;
    for (const FramePtr& f : kept) stamps.push_back(f->stamp);
    const pc::Nanos now = machine.now();
    const pc::Nanos due = exact ? pacer.next_due(stamps).value_or(now + kEventsEvery)
                                : next_refresh - (vsync ? kDrawAhead : 0);
    if (now < due) {
      frames.sleep_until(std::chrono::steady_clock::now() +
                         std::chrono::nanoseconds(std::min(due - now, kEventsEvery)));
      if (machine.now() < due) continue;
      kept = frames.snapshot();
      stamps.clear();
      for (const FramePtr& f : kept) stamps.push_back(f->stamp);
    }
    // The refresh this present is for (exact: the moment the frame is due).
    const pc::Nanos at = exact ? machine.now() : next_refresh;
    const std::optional<Present> p = closed ? std::nullopt : pacer.at(at, stamps);
    const FramePtr a = p ? find_frame(kept, p->first) : nullptr;
    if (a != nullptr) {
      window->present(a, p->weight > 0 ? find_frame(kept, p->second) : nullptr, p->weight);
      stats.presented(steady_seconds());
      stats.first_picture(steady_seconds() - wall_start);
      const pc::Nanos shown = machine.now();
      const pc::Nanos content = a->stamp.time + kContentPeriod * p->weight / kBlendOne;
      const pc::Nanos before = shown_after.load(std::memory_order_relaxed);
      shown_after.store(before + (shown - content - before) / kDelaySmoothing,
                        std::memory_order_relaxed);
    }
    if (exact) {
      // The frame due is late: wait for it rather than ask again at once.
      if (a == nullptr && !kept.empty()) {
        frames.wait_newer(
            kept.back(), std::chrono::steady_clock::now() + std::chrono::nanoseconds(kEventsEvery));
      }
      continue;
    }
    // A present that waited for the display tells where its refreshes fall.
    next_refresh = a != nullptr && vsync ? machine.now() + refresh : next_refresh + refresh;
    while (next_refresh <= machine.now()) next_refresh += refresh;
  }
  show.join();
  const double wall = steady_seconds() - wall_start;
  if (options.stats) {
    const double sound_latency = kit::active_device() == kit::DeviceKind::output
                                     ? static_cast<double>(audio.latency()) / 1e9
                                     : 0.0;
    std::fputs(stats
                   .report(choice, pacer, wall, process_cpu_seconds(),
                           static_cast<double>(shown_after.load()) / 1e9, sound_latency)
                   .c_str(),
               stdout);
    std::fflush(stdout);
  }

  window.reset();
  if (sound) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_Quit();
  return status;
}

}  // namespace glimbor::host
