// The show on the page, in real time with its sound: the clock's waits hand control to the
// browser, and the display's refreshes that end a wait draw the picture. A seek runs the show
// again, unseen in virtual time up to its point, then on in real time, as the window does.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "hal/hal.h"
#include "host/common/audio_rate.h"
#include "host/common/escape_control.h"
#include "host/common/run_sequence.h"
#include "host/common/show_action.h"
#include "host/common/show_point.h"
#include "host/common/show_run.h"
#include "host/common/show_timeline.h"
#include "host/common/study_overlay.h"
#include "host/common/study_view.h"
#include "host/web/web.h"
#include "show/show.h"

namespace glimbor::web {

namespace {

constexpr double kNanosPerMilli = 1e6;
constexpr double kNanosPerSecond = 1e9;
constexpr int kMaxVolume = 100;
// While paused the page looks at its events this often (refreshes wake it sooner).
constexpr double kPausedWaitMs = 250;
// A seek's unseen part lets the page answer this often.
constexpr pc::Nanos kSeekYield = 100'000'000;
// A show that has fallen behind the clock catches up without waiting; it still hands control
// to the browser this often, so that the display's refreshes go on presenting what it draws.
constexpr pc::Nanos kLiveYield = 8'000'000;
// The DOS prompt stands this long before the show (a seek runs meanwhile).
constexpr pc::Nanos kPromptBefore = 1'000'000'000;
constexpr int kEventTextBytes = 64;

pc::Nanos wall_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

host::ShowAction action_of(PageEvent e) {
  switch (e) {
    case PageEvent::pause:
      return host::ShowAction::pause;
    case PageEvent::next_scene:
      return host::ShowAction::next_scene;
    case PageEvent::back:
      return host::ShowAction::back;
    case PageEvent::from_the_start:
      return host::ShowAction::from_the_start;
    case PageEvent::end_show:
      return host::ShowAction::end_show;
    case PageEvent::step_on:
      return host::ShowAction::step_on;
    case PageEvent::step_back:
      return host::ShowAction::step_back;
    default:
      return host::ShowAction::none;
  }
}

struct RunEnd {
  bool again = false;  // a seek: the show runs again from the point
  host::ShowPoint from;
  bool paused = false;  // ... and stops there, paused
};

class PageSession {
 public:
  explicit PageSession(host::Pacing pacing) : picture_(pacing) {}
  int play(const std::optional<host::ShowPoint>& start);

 private:
  RunEnd run(const std::optional<host::ShowPoint>& start, bool first, bool hold);
  // The frame as the view shows it, with the study overlay over it when it is on.
  void scan_out(const pc::Frame& frame, std::optional<std::size_t> step);

  PageAudioOutput audio_;
  PagePicture picture_;
  int volume_ = 100;
  bool live_ = false;  // the run is seen and heard (past its seek)
  host::StudyView view_ = host::StudyView::screen;
  bool study_ = false;
  host::StudyPicture view_picture_;
  host::OverlayLayers layers_;
};

void PageSession::scan_out(const pc::Frame& frame, std::optional<std::size_t> step) {
  const char* scene = step ? scene_sequence()[*step].name : nullptr;
  const bool note = !host::scene_uses(view_, scene);
  std::shared_ptr<host::OverlayLayer> layer;
  if (study_ || note) {
    layer = layers_.take();
    host::StudyInfo info = host::show_study_info(frame, step, host::show_timeline(false));
    info.volume = volume_;
    info.pacing = picture_.pacing();
    info.view = view_;
    if (note) host::draw_view_note(info, *layer);
    if (study_) host::draw_study(info, *layer);
  }
  picture_.scan_out(host::study_frame(view_, frame, view_picture_), layer);
}

// The machine's text screen as its frame; number makes the cursor blink.
pc::Frame text_screen_frame(pc::Machine& machine, std::uint64_t number) {
  pc::Frame f;
  f.number = number;
  f.video_mode = pc::kModeText80x25;
  f.text = machine.text().data();
  f.cursor_row = machine.cursor_row();
  f.cursor_column = machine.cursor_column();
  return f;
}

RunEnd PageSession::run(const std::optional<host::ShowPoint>& start, bool first, bool hold) {
  pc::Machine machine(pc::TimeKind::virtual_);
  host::begin_run(machine);
  // The prompt the show is started from, for its second before the show.
  const pc::Nanos prompt_from = wall_now();
  std::optional<pc::Machine> prompt;
  if (first) {
    prompt.emplace(pc::TimeKind::virtual_);
    draw_text_screen(text_screen_frame(*prompt, 0));
  }
  const bool seek = host::starts_unseen(start) || hold;
  kit::Setup setup;
  setup.scheduler = &machine;
  setup.device = seek ? kit::DeviceKind::capture : kit::DeviceKind::output;
  setup.output = &audio_;
  // Mixed at the output's rate and thrown away, so that the player hands over to the output
  // just as it would have played there.
  if (seek) setup.capture = [](std::span<const std::int16_t>) {};
  setup.set_text_mode = [&machine] { machine.bios_set_mode(pc::kModeText80x25); };
  setup.rate = host::kAudioRate;
  setup.volume = volume_;
  // The music reported is the music heard when the picture drawn now is on the display.
  setup.seen_at = [this](pc::Nanos t) {
    return pc::field_seen_from(t) + (live_ ? picture_.shown_after() : 0);
  };
  kit::configure(setup);

  host::EscapeControl escape([&machine](std::uint8_t code) { machine.key_event(code); },
                             std::nullopt, std::nullopt);
  // The record the scenes read, as they last asked for it (reading it changes nothing).
  MusicInfo* music = nullptr;
  music_get_information(&music);
  live_ = false;
  bool paused = false;
  pc::Nanos last_yield = wall_now();

  // The prompt's second runs out (its cursor blinking), then the show is seen.
  auto finish_prompt = [&] {
    if (!prompt) return;
    for (pc::Nanos now = wall_now(); now - prompt_from < kPromptBefore; now = wall_now()) {
      draw_text_screen(text_screen_frame(
          *prompt, static_cast<std::uint64_t>((now - prompt_from) / pc::retrace_start(1))));
      glimbor_page_wait(static_cast<double>(kPromptBefore - (now - prompt_from)) / kNanosPerMilli);
    }
    prompt.reset();
    last_yield = wall_now();
  };

  host::RunSequence sequence(machine, escape, start,
                             {finish_prompt, [] { glimbor_page_silent(); },
                              [this](std::optional<std::size_t> step) {
                                live_ = true;
                                picture_.begin_run();
                                glimbor_page_live();
                                if (step) {
                                  glimbor_page_scene(scene_sequence()[*step].name,
                                                     static_cast<int>(*step));
                                }
                              }},
                             hold);
  // Hands control to the browser for up to ms; a display refresh that ends the wait presents
  // the picture it picks.
  auto pass_control = [&](double ms) {
    audio_.top_up();
    const int woke = glimbor_page_wait(ms);
    last_yield = wall_now();
    if (woke == kWokeByRefresh && live_ && !sequence.aborting()) {
      glimbor_page_music(music->position, music->row);
      picture_.refresh(static_cast<pc::Nanos>(glimbor_page_refresh_time() * kNanosPerMilli));
    }
  };
  bool hold_next = false;  // the next run stops at its point, paused
  auto seek_to = [&](const host::ShowPoint& to) {
    sequence.seek_to(to);
    if (paused) {  // the clock goes on for the rest to run out; the sound stays stopped
      paused = false;
      machine.resume();
      hold_next = true;  // a seek while paused stops at its point, as a step does
    }
  };
  // The frame on the page, for a step from it; and a step: a seek of that frame that stops there,
  // so that the show runs to it again in virtual time (the frame a headless run presents).
  const pc::Frame* current = nullptr;
  std::optional<std::size_t> current_step;
  bool step_on = false;  // stopped at a frame in virtual time: run on to the next one
  auto step_frames = [&](int frames) {
    const std::uint64_t from = current != nullptr ? current->number : 0;
    if (frames < 0 && from == 0) return;
    if (frames > 0 && !sequence.live()) {
      step_on = true;
      return;
    }
    hold_next = true;
    seek_to(
        host::ShowPoint{std::nullopt, host::frame_time(from + static_cast<std::uint64_t>(frames))});
  };
  auto set_volume = [&](int percent) {
    volume_ = std::clamp(percent, 0, kMaxVolume);
    kit::set_volume_percent(volume_);
  };
  auto set_paused = [&](bool on) {
    if (on == paused) return;
    paused = on;
    if (on) {
      machine.pause();
      kit::pause_output(true);
    } else {
      kit::pause_output(false);
      machine.resume();
    }
    glimbor_page_paused(on ? 1 : 0);
  };
  const host::ShowControls controls{[&] { set_paused(!paused); },
                                    [&](std::size_t to) {
                                      seek_to(host::ShowPoint{to, 0});
                                    },
                                    [&](int delta) { set_volume(volume_ + delta); },
                                    nullptr,
                                    step_frames,
                                    nullptr};
  // The view or the overlay changed: the frame on the page again, at once.
  auto redraw = [&] {
    if (current == nullptr) return;
    scan_out(*current, current_step);
    picture_.show_newest();
  };
  // When the key of the event went down or up: a tap and a hold are told apart by the times
  // the user pressed, however late the show gets to the event.
  auto key_time = [] {
    return std::min(wall_now(),
                    static_cast<pc::Nanos>(glimbor_page_event_value() * kNanosPerMilli));
  };
  // The user's events, up to a seek (which ends the run for them).
  auto handle_events = [&] {
    for (auto e = PageEvent{glimbor_page_next_event()};
         e != PageEvent::none && !sequence.aborting(); e = PageEvent{glimbor_page_next_event()}) {
      if (e == PageEvent::escape_down) {
        escape.escape_pressed(key_time());
      } else if (e == PageEvent::escape_up) {
        escape.escape_released(key_time());
      } else if (e == PageEvent::volume) {
        set_volume(static_cast<int>(glimbor_page_event_value()));
      } else if (e == PageEvent::view) {
        view_ =
            static_cast<host::StudyView>(std::clamp(static_cast<int>(glimbor_page_event_value()), 0,
                                                    static_cast<int>(host::kStudyViews) - 1));
        redraw();
      } else if (e == PageEvent::overlay) {
        study_ = !study_;
        redraw();
      } else if (e == PageEvent::seek) {
        char text[kEventTextBytes];
        glimbor_page_event_text(text, sizeof text);
        std::string error;
        if (const auto to = host::parse_show_point(text, error)) seek_to(*to);
      } else {
        host::apply_action(action_of(e), escape, sequence.step(),
                           machine.now() - sequence.scene_start(), controls);
      }
    }
  };

  set_scene_observer([&](const char* name, bool started) {
    if (!started) {
      escape.scene_ended();
      return;
    }
    // A run that goes live at this scene has told the page of it already.
    const bool was_live = sequence.live();
    sequence.scene_started(name);
    if (was_live && !sequence.aborting() && sequence.step()) {
      glimbor_page_scene(name, static_cast<int>(*sequence.step()));
    }
  });

  machine.set_display([&](const pc::Frame& frame) {
    if (!sequence.live()) {
      if (!sequence.reached(frame)) {
        // Unseen: now and then the page gets a moment to answer and to tell how far it is.
        if (wall_now() - last_yield >= kSeekYield) {
          glimbor_page_seeking(static_cast<double>(frame.time) / kNanosPerSecond);
          glimbor_page_wait(0);
          last_yield = wall_now();
        }
        return;
      }
    }
    if (sequence.aborting()) return;
    current = &frame;
    current_step = sequence.step();
    if (!sequence.live()) {
      // Stopped at its point (a step, or a seek while paused), frame by frame in virtual time:
      // the frame is drawn at once, and the show waits here until a step on or Space.
      if (!sequence.arrived()) return;
      if (!paused) {
        paused = true;
        glimbor_page_live();
      }
      scan_out(frame, current_step);
      picture_.show_newest();
      glimbor_page_paused(1);
      step_on = false;
      while (paused && !step_on && !sequence.aborting()) {
        glimbor_page_wait(kPausedWaitMs);
        handle_events();
      }
      current = nullptr;
      if (!paused && !sequence.aborting()) sequence.go_live();  // Space: on from here
      return;
    }
    // The frame first: a pause holds at the frame on the page.
    scan_out(frame, current_step);
    handle_events();
    // Paused, the page shows the frame it stopped at and the show waits here, in the display
    // callback, where the clock stands still.
    if (paused && !sequence.aborting()) picture_.show_newest();
    while (paused && !sequence.aborting()) {
      glimbor_page_wait(kPausedWaitMs);
      handle_events();
    }
    current = nullptr;
    escape.at_frame(frame, wall_now());
    // Behind the clock the show does not wait: the display still gets its turn.
    if (wall_now() - last_yield >= kLiveYield) pass_control(0);
  });
  machine.set_sleep([&](pc::Nanos until) {
    const double ms = static_cast<double>(until - machine.paced_now()) / kNanosPerMilli;
    pass_control(std::max(ms, 0.0));
  });

  if (!seek) sequence.go_live();
  run_show();

  RunEnd end;
  end.again = sequence.seek_point().has_value();
  if (end.again) end.from = *sequence.seek_point();
  end.paused = hold_next;
  if (live_ && !end.again) {
    // One more field shows the screen as the show left it (the restored text screen).
    machine.wait_until(machine.next_retrace_start(machine.now()));
    picture_.show_newest();
  }
  set_scene_observer(nullptr);
  machine.set_display(nullptr);
  machine.set_sleep(nullptr);
  install_machine(nullptr);
  return end;
}

int PageSession::play(const std::optional<host::ShowPoint>& start) {
  std::optional<host::ShowPoint> from = start;
  bool hold = false;
  for (bool first = true;; first = false) {
    const RunEnd end = run(from, first, hold);
    if (!end.again) return 0;
    from = end.from;
    hold = end.paused;
  }
}

}  // namespace

std::string scene_points() {
  std::string points;
  for (std::size_t i = 0; i < scene_sequence().size(); ++i) {
    if (!points.empty()) points += ' ';
    points += host::step_name(i);
  }
  return points;
}

void draw_prompt() {
  pc::Machine machine(pc::TimeKind::virtual_);
  draw_text_screen(text_screen_frame(machine, 0));
}

int run_page(const char* start, const char* pacing) {
  std::optional<host::ShowPoint> point;
  if (start != nullptr && *start != '\0') {
    std::string error;
    point = host::parse_show_point(start, error);
  }
  const std::string p = pacing != nullptr ? pacing : "";
  PageSession session(p == "exact"   ? host::Pacing::exact
                      : p == "vsync" ? host::Pacing::vsync
                      : p == "blend" ? host::Pacing::blend
                                     : host::Pacing::automatic);
  return session.play(point);
}

}  // namespace glimbor::web
