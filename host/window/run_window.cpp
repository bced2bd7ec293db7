// The show in a window, in real time, with sound: SDL and the window set up. The show runs on
// a thread of its own and hands each frame over as its field is drawn; this thread handles the
// window's events (passing them on to the show) and presents the frames at the display's
// refreshes as the pacing picks them, so a present that waits for the display never holds the
// show's clock up.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/common/escape_control.h"
#include "host/common/pacing.h"
#include "host/window/present_stats.h"
#include "host/window/show_session.h"
#include "host/window/window.h"
#include "host/window/window_link.h"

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

const char* pacing_word(Pacing p) {
  return p == Pacing::exact ? "exact" : p == Pacing::blend ? "blend" : "vsync";
}

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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
  std::string why;
  if (!init_visible_video(why)) {
    std::fprintf(stderr, "glimbor: no display (%s); use --headless to run without a window\n",
                 why.c_str());
    return kExitUsage;
  }
  std::string error;
  std::unique_ptr<Window> window =
      Window::create("glimbor", options.fullscreen, error, options.scaler, true, options.look);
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
  EventLog events;
  if (!options.events_file.empty() && !events.open(options.events_file, error)) {
    std::fprintf(stderr, "glimbor: %s\n", error.c_str());
    window.reset();
    SDL_Quit();
    return 1;
  }
  install_stop_signals();
  // The sound system starts here, on the thread that started the video.
  const bool sound = !options.no_sound && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;

  WindowLink link(kContentPeriod + kHandOver + refresh / 2, events);
  link.set_pacing(pacing_word(choice.pacing));
  int status = 0;
  std::thread show([&] {
    status = play_show(link, options);
    link.finish();
  });
  ReceivedFrames& frames = link.frames();

  Pacer pacer(choice.pacing, kHandOver);
  PresentStats stats;
  const double wall_start = steady_seconds() - seconds_since_process_start();
  bool closed = false;
  const bool exact = choice.pacing == Pacing::exact;
  const bool vsync = window->waits_for_refresh();
  pc::Nanos next_refresh = steady_now() + refresh;
  // A blend of frames a and b stands for the moment between them: a alone is the middle of
  // a's time on the display, half a frame after its field starts, and b makes half the picture
  // half a frame before its field would be shown alone.
  const pc::Nanos blend_half = choice.pacing == Pacing::blend ? kContentPeriod / 2 : 0;
  // At the refreshes, a field goes up with the first that comes a frame and the hand-over after
  // its start (the pacer's rule); blended, it makes half the picture half a frame later.
  const pc::Nanos refresh_lead = kContentPeriod + kHandOver + blend_half;
  pc::Nanos present_delay = 0;  // from the refresh a present is for to its picture up
  Look look = window->look();
  while (!frames.finished()) {
    window->pump([&](const SDL_Event& e) {
      if (e.type == SDL_QUIT) closed = true;
      if (e.type == SDL_KEYDOWN && e.key.repeat == 0 && e.key.keysym.sym == SDLK_f &&
          (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) == 0) {
        window->toggle_fullscreen();
        link.announce_now(std::string("fullscreen ") + (window->fullscreen() ? "on" : "off"));
      }
      link.post(e);
    });
    if (window->look() != look) {  // the L key: the picture in the new look is on screen
      look = window->look();
      events.write(std::string("look ") + look_name(look) + " " + look_name(window->shown_look()));
    }
    link.apply(*window);
    std::vector<FramePtr> kept = frames.snapshot();
    std::vector<FrameStamp> stamps;
    for (const FramePtr& f : kept) stamps.push_back(f->stamp);
    const pc::Nanos now = steady_now();
    const pc::Nanos due = exact ? pacer.next_due(stamps).value_or(now + kEventsEvery)
                                : next_refresh - (vsync ? kDrawAhead : 0);
    if (now < due) {
      frames.sleep_until(std::chrono::steady_clock::now() +
                         std::chrono::nanoseconds(std::min(due - now, kEventsEvery)));
      if (steady_now() < due) continue;
      kept = frames.snapshot();
      stamps.clear();
      for (const FramePtr& f : kept) stamps.push_back(f->stamp);
    }
    // The refresh this present is for (exact: the moment the frame is due).
    const pc::Nanos at = exact ? steady_now() : next_refresh;
    const std::optional<Present> p = closed ? std::nullopt : pacer.at(at, stamps);
    const FramePtr a = p ? find_frame(kept, p->first) : nullptr;
    if (a != nullptr) {
      window->present(a, p->weight > 0 ? find_frame(kept, p->second) : nullptr, p->weight);
      link.presented(a->stamp.number);
      stats.presented(steady_seconds());
      stats.first_picture(steady_seconds() - wall_start);
      const pc::Nanos shown = steady_now();
      const pc::Nanos content = a->stamp.time + kContentPeriod * p->weight / kBlendOne + blend_half;
      const pc::Nanos before = link.shown_after();
      link.set_shown_after(before + (shown - content - before) / kDelaySmoothing);
      if (!exact) {
        present_delay += (shown - at - present_delay) / kDelaySmoothing;
        link.set_refreshes(at, refresh, refresh_lead, present_delay);
      }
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
    next_refresh = a != nullptr && vsync ? steady_now() + refresh : next_refresh + refresh;
    while (next_refresh <= steady_now()) next_refresh += refresh;
  }
  show.join();
  link.apply(*window);
  events.write("ended " + std::to_string(status));
  const double wall = steady_seconds() - wall_start;
  if (options.stats) {
    std::fputs(stats
                   .report(choice, pacer, wall, process_cpu_seconds(),
                           static_cast<double>(link.shown_after()) / 1e9,
                           static_cast<double>(link.sound_latency()) / 1e9, link.sound_source(),
                           link.fell_behind())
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
