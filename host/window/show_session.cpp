// The show in the window: the DOS prompt before and after, the runs of the show (a seek runs it
// unseen in virtual time up to its point, then on in real time), the keys, the pause, and the
// summary of the scenes as they were played.
#include "host/window/show_session.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hal/hal.h"
#include "host/common/atomic_output.h"
#include "host/common/audio_rate.h"
#include "host/common/escape_control.h"
#include "host/common/run_sequence.h"
#include "host/common/show_action.h"
#include "host/common/show_point.h"
#include "host/common/show_run.h"
#include "host/common/show_timeline.h"
#include "host/common/sound_clock.h"
#include "host/common/study_overlay.h"
#include "host/common/study_view.h"
#include "host/common/summary.h"
#include "host/window/sound_output.h"
#include "show/show.h"

namespace glimbor::host {

namespace {

constexpr pc::Nanos kSecond = 1'000'000'000;
constexpr double kNanosPerSecond = 1e9;
constexpr pc::Nanos kPromptBefore = kSecond;
constexpr pc::Nanos kPromptAfter = 2 * kSecond;
constexpr int kMaxVolume = 100;
// Paused, the process sleeps in SDL's event wait; it looks at the stop signals this often.
constexpr Uint32 kPausedWaitMs = 1000;
constexpr Uint32 kPromptWaitMs = 50;
constexpr std::size_t kTextScreenBytes = 4000;
constexpr const char* kTitle = "glimbor";
// The on-screen display stays this long after a key, a seek or a volume change.
constexpr pc::Nanos kDisplayFor = 2 * kSecond;

pc::Nanos wall_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The machine's text screen and cursor, kept to be shown when the machine is gone or has
// moved on.
struct TextScreen {
  std::array<std::uint8_t, kTextScreenBytes> cells{};
  std::uint8_t cursor_row = 0;
  std::uint8_t cursor_column = 0;
};

TextScreen text_screen_of(pc::Machine& machine) {
  TextScreen t;
  std::copy_n(machine.text().begin(), kTextScreenBytes, t.cells.begin());
  t.cursor_row = machine.cursor_row();
  t.cursor_column = machine.cursor_column();
  return t;
}

// What a key asks of the show.
ShowAction action_of(const SDL_KeyboardEvent& key) {
  switch (key.keysym.sym) {
    case SDLK_SPACE:
      return ShowAction::pause;
    case SDLK_PAGEDOWN:
    case SDLK_n:
      return ShowAction::next_scene;
    case SDLK_PAGEUP:
    case SDLK_b:
      return ShowAction::back;
    case SDLK_HOME:
      return ShowAction::from_the_start;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
    case SDLK_EQUALS:  // + without Shift
      return ShowAction::louder;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return ShowAction::quieter;
    case SDLK_LEFT:
      return ShowAction::seek_back;
    case SDLK_RIGHT:
      return ShowAction::seek_on;
    case SDLK_DOWN:
      return ShowAction::seek_far_back;
    case SDLK_UP:
      return ShowAction::seek_far_on;
    case SDLK_PERIOD:
      return ShowAction::step_on;
    case SDLK_COMMA:
      return ShowAction::step_back;
    case SDLK_m:
      return ShowAction::mute;
    case SDLK_q:
      return ShowAction::end_show;
    default:
      return ShowAction::none;
  }
}

// The keys that change only what the window draws over the picture or in its place.
enum class StudyKey { none, display, overlay, view };
StudyKey study_key_of(const SDL_KeyboardEvent& key, StudyView& view) {
  const SDL_Keycode k = key.keysym.sym;
  if (k == SDLK_o) return StudyKey::display;
  if (k == SDLK_i) return StudyKey::overlay;
  const int digit = k >= SDLK_1 && k <= SDLK_5         ? static_cast<int>(k - SDLK_1)
                    : k >= SDLK_KP_1 && k <= SDLK_KP_5 ? static_cast<int>(k - SDLK_KP_1)
                                                       : -1;
  if (digit < 0) return StudyKey::none;
  view = static_cast<StudyView>(digit);
  return StudyKey::view;
}

// The on-screen display: for a while after a key (and while paused), or for good either way.
enum class DisplayMode { automatic, shown, hidden };

bool is_escape(const SDL_Event& e) {
  return (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) &&
         e.key.keysym.scancode == SDL_SCANCODE_ESCAPE;
}

// How a run of the show ended.
enum class Next {
  finish,  // the show is over: the prompt after it, then the end
  quit,    // the window closed or a stop signal came: the end at once
  again    // a seek (Page Up, Home) or --loop: the show runs again from a point
};
struct RunEnd {
  Next next = Next::finish;
  std::optional<ShowPoint> from;
  bool paused = false;  // the next run stops at its point, paused
};

using EventHandler = std::function<void(const SDL_Event&)>;

class Session {
 public:
  Session(WindowLink& window, const Options& options)
      : window_(window), options_(options), volume_(options.volume) {}
  int play();

 private:
  RunEnd run(const std::optional<ShowPoint>& start, bool first, bool hold);
  // Shows the text screen until the wall-clock time until (or a key, if key_ends); false
  // when the window was closed meanwhile.
  bool show_text(const TextScreen& screen, pc::Nanos until, bool key_ends);
  void pause(pc::Machine& machine, RunSequence& sequence, const EventHandler& handle);
  void set_paused_title();
  void change_volume(int delta);
  void toggle_mute();
  void apply_volume();
  void tell_silent();
  // The window's events, those carried over from the run before first.
  void take_events(const EventHandler& handler);
  // A key for the display and the views: the event that tells what it changed, if it was one.
  std::optional<std::string> study_key(const SDL_Event& e);
  std::string volume_event() const;
  // The frame shown (in the chosen view, with what is drawn over it).
  void present(const pc::Frame& frame, std::optional<std::size_t> step,
               std::optional<pc::Nanos> starts_at = std::nullopt);
  std::shared_ptr<const OverlayLayer> overlay(const pc::Frame& frame,
                                              std::optional<std::size_t> step);

  WindowLink& window_;
  const Options& options_;
  SoundOutput audio_;
  Summary summary_;
  int volume_;
  bool closed_ = false;
  bool start_missed_ = false;  // the show ended before --start: nothing of it was shown
  bool live_ = false;          // this run is seen: the clock runs in real time
  bool told_silent_ = false;
  bool shown_ = false;                    // a picture of the show has been handed over
  std::optional<std::string> scene_due_;  // a scene whose first frame comes next
  std::uint64_t last_frame_ = 0;          // the show's number of the frame handed over last
  pc::Nanos shown_time_ = 0;              // show time played in the window, over all runs
  std::uint64_t shown_frames_ = 0;
  TextScreen last_screen_;

  // What the window draws over the picture, and in its place.
  bool muted_ = false;
  bool paused_ = false;  // the show stands at the frame shown (or goes on from there)
  DisplayMode display_ = DisplayMode::automatic;
  pc::Nanos display_until_ = 0;  // wall clock
  bool study_ = false;
  StudyView view_ = StudyView::screen;
  StudyPicture view_picture_;
  OverlayLayers layers_;
  // While the frame shown is being presented: it and its scene call, for redrawing it paused.
  const pc::Frame* current_ = nullptr;
  std::optional<std::size_t> current_step_;
  std::vector<SDL_Event> carried_;  // keys that came while a seek ended the run before
};

void Session::take_events(const EventHandler& handler) {
  std::vector<SDL_Event> carried;
  carried.swap(carried_);
  for (const SDL_Event& e : carried) handler(e);
  window_.events(handler);
}

bool Session::show_text(const TextScreen& screen, pc::Nanos until, bool key_ends) {
  pc::Frame f;
  f.video_mode = pc::kModeText80x25;
  f.text = screen.cells.data();
  f.cursor_row = screen.cursor_row;
  f.cursor_column = screen.cursor_column;
  const pc::Nanos start = wall_now();
  for (bool done = false; !done && !closed_;) {
    const pc::Nanos now = wall_now();
    f.number = static_cast<std::uint64_t>((now - start) / pc::retrace_start(1));  // the blink
    window_.show(f);
    if (now >= until) break;
    window_.wait_event(
        std::chrono::milliseconds(std::min<pc::Nanos>(kPromptWaitMs, (until - now) / 1'000'000)));
    window_.events([&](const SDL_Event& e) {
      if (e.type == SDL_QUIT) closed_ = true;
      if (key_ends && e.type == SDL_KEYDOWN && e.key.repeat == 0) done = true;
    });
  }
  return !closed_;
}

void Session::tell_silent() {
  if (told_silent_) return;
  told_silent_ = true;
  std::fprintf(stderr, "glimbor: no sound device answered (%s); the show plays silently\n",
               audio_.error().empty() ? "no reason given" : audio_.error().c_str());
}

void Session::change_volume(int delta) {
  volume_ = std::clamp(volume_ + delta, 0, kMaxVolume);
  muted_ = false;
  apply_volume();
}

void Session::toggle_mute() {
  muted_ = !muted_;
  apply_volume();
}

// Only once the run is heard: a change reaches the capture device of a run still in virtual
// time, whose mixing must go on exactly as in a headless run.
void Session::apply_volume() {
  if (live_) kit::set_volume_percent(muted_ ? 0 : volume_);
}

std::string Session::volume_event() const {
  return "volume " + std::to_string(muted_ ? 0 : volume_);
}

std::optional<std::string> Session::study_key(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN || e.key.repeat != 0) return std::nullopt;
  StudyView view = view_;
  switch (study_key_of(e.key, view)) {
    case StudyKey::display: {
      const bool visible =
          display_ == DisplayMode::shown ||
          (display_ == DisplayMode::automatic && (paused_ || wall_now() < display_until_));
      display_ = visible ? DisplayMode::hidden : DisplayMode::shown;
      return std::string("display ") + (visible ? "hidden" : "shown");
    }
    case StudyKey::overlay:
      study_ = !study_;
      return std::string("overlay ") + (study_ ? "on" : "off");
    case StudyKey::view:
      view_ = view;
      return std::string("view ") + study_view_name(view);
    case StudyKey::none:
      return std::nullopt;
  }
  return std::nullopt;
}

std::shared_ptr<const OverlayLayer> Session::overlay(const pc::Frame& frame,
                                                     std::optional<std::size_t> step) {
  const bool display = display_ == DisplayMode::shown || (display_ == DisplayMode::automatic &&
                                                          (paused_ || wall_now() < display_until_));
  const char* scene = step ? scene_sequence()[*step].name : nullptr;
  const bool note = !scene_uses(view_, scene);
  if (!display && !study_ && !note) return nullptr;
  std::shared_ptr<OverlayLayer> layer = layers_.take();
  StudyInfo info = show_study_info(frame, step, show_timeline(options_.no_sound));
  info.paused = paused_;
  info.volume = volume_;
  info.muted = muted_;
  info.pacing = window_.pacing();
  info.view = view_;
  if (note) draw_view_note(info, *layer);
  if (study_) draw_study(info, *layer);
  if (display) draw_display(info, *layer);
  return layer;
}

void Session::present(const pc::Frame& frame, std::optional<std::size_t> step,
                      std::optional<pc::Nanos> starts_at) {
  window_.show(study_frame(view_, frame, view_picture_), overlay(frame, step), starts_at);
}

void Session::set_paused_title() {
  const MusicInfo& at = music_last_information();
  char title[128];
  std::snprintf(title, sizeof title, "%s (paused at position %u, row %u, frame %llu)", kTitle,
                static_cast<unsigned>(at.position), static_cast<unsigned>(at.row),
                static_cast<unsigned long long>(current_ != nullptr ? current_->number : 0));
  window_.set_title(title);
}

// Clock, music and picture stop together at the frame shown; the process sleeps until a key
// goes on. The volume, mute and the study keys act at once and redraw the frame; a step on in
// a run that has not gone live (stepping frame by frame, in virtual time) lets the show run to
// its next frame; other keys play on and are handled after it, seeks and steps arriving paused.
void Session::pause(pc::Machine& machine, RunSequence& sequence, const EventHandler& handle) {
  machine.pause();
  kit::pause_output(true);
  paused_ = true;
  set_paused_title();
  const auto redraw = [&] {
    if (current_ != nullptr) present(*current_, current_step_);
  };
  redraw();
  window_.announce_shown("paused " + std::to_string(last_frame_));
  std::vector<SDL_Event> after;
  bool resume = false;
  bool step_on = false;
  while (!resume && !stop_requested()) {
    if (carried_.empty()) window_.wait_event(std::chrono::milliseconds(kPausedWaitMs));
    take_events([&](const SDL_Event& e) {
      if (resume) {
        after.push_back(e);
        return;
      }
      const bool key = e.type == SDL_KEYDOWN && e.key.repeat == 0;
      const ShowAction a = key ? action_of(e.key) : ShowAction::none;
      std::optional<std::string> changed = study_key(e);
      if (a == ShowAction::louder || a == ShowAction::quieter) {
        change_volume(a == ShowAction::louder ? kVolumeStep : -kVolumeStep);
        changed = volume_event();
      } else if (a == ShowAction::mute) {
        toggle_mute();
        changed = volume_event();
      }
      if (changed) {
        redraw();
        window_.announce_shown(*changed);
      } else if (a == ShowAction::pause) {
        resume = true;
      } else if (a == ShowAction::step_on && !sequence.live()) {
        resume = true;
        step_on = true;
      } else if (e.type == SDL_QUIT || a != ShowAction::none || (key && is_escape(e))) {
        resume = true;
        after.push_back(e);
      } else if (e.type == SDL_KEYUP && is_escape(e)) {
        after.push_back(e);  // a press from before the pause ends
      }
    });
  }
  window_.set_title(kTitle);
  kit::pause_output(false);
  machine.resume();
  // A seek or a step asked now arrives paused; the rest plays on.
  for (const SDL_Event& e : after) handle(e);
  paused_ = false;
  display_until_ = wall_now() + kDisplayFor;
  if (sequence.aborting() || step_on) return;
  window_.announce_now("resumed");
  if (!sequence.live()) sequence.go_live();
}

RunEnd Session::run(const std::optional<ShowPoint>& start, bool first, bool hold) {
  pc::Machine machine(pc::TimeKind::virtual_);
  host::begin_run(machine);
  const bool seek = host::starts_unseen(start) || hold;
  kit::Setup setup;
  setup.scheduler = &machine;
  setup.device = options_.no_sound ? kit::DeviceKind::silent
                 : seek            ? kit::DeviceKind::capture
                                   : kit::DeviceKind::output;
  const kit::DeviceKind asked = setup.device;
  setup.output = &audio_;
  // Mixed at the output's rate and thrown away, so that the player hands over to the output
  // just as it would have played there.
  if (asked == kit::DeviceKind::capture) setup.capture = [](std::span<const std::int16_t>) {};
  setup.set_text_mode = [&machine] { machine.bios_set_mode(pc::kModeText80x25); };
  setup.rate = kAudioRate;
  // Unseen (a seek's way to its point) the monitor is the display, as in a headless run; seen,
  // the window's own delay comes on top, and the row a picture shows is the one heard halfway
  // through its time on the display.
  live_ = false;
  setup.seen_at = [this, &machine](pc::Nanos t) {
    const pc::Nanos field = pc::field_seen_from(t);
    return field + (live_ ? window_.seen_after(machine.steady_time_of(field)) : 0);
  };
  setup.seen_halfway = true;
  setup.volume = muted_ ? 0 : volume_;
  setup.separation = options_.separation.value_or(kWindowSeparation);
  kit::configure(setup);

  const TextScreen prompt = text_screen_of(machine);
  const bool with_prompt = first && !options_.no_prompt;
  const pc::Nanos prompt_end = wall_now() + kPromptBefore;
  if (with_prompt) {
    window_.announce("prompt");
    show_text(prompt, 0, false);
  }

  EscapeControl escape([&machine](std::uint8_t code) { machine.key_event(code); },
                       options_.escape_at, hold_time(options_.max_seconds, options_.until));
  RunEnd end;
  bool row_open = false;
  bool run_shown = false;  // this run's first picture has been handed over
  scene_due_.reset();

  // The start point: the prompt's second runs out, the music goes over to the output device
  // and the clock to real time.
  RunSequence sequence(machine, escape, start,
                       {[&] {
                          if (with_prompt && !show_text(prompt, prompt_end, false)) escape.hold();
                        },
                        [this] { tell_silent(); },
                        [this](std::optional<std::size_t>) {
                          live_ = true;
                          apply_volume();
                        }},
                       hold);
  // The music for the summary. Stopped at a frame in virtual time the show's own record serves:
  // refreshing it there would move the capture device on, which a headless run does not do.
  auto music_now = [&] {
    if (sequence.live()) return music_point_now();
    const MusicInfo& info = music_last_information();
    return MusicPoint{info.position, info.row};
  };
  auto open_row = [&](std::uint64_t first_frame) {
    const auto step = sequence.step();
    if (!step) return;
    summary_.scenes.push_back(
        begin_scene_row(scene_sequence()[*step].name, first_frame, music_now()));
    row_open = true;
    scene_due_ = step_name(*step);
  };
  auto close_row = [&] {
    if (!row_open) return;
    end_scene_row(summary_.scenes.back(), machine.frames_presented(), music_now(),
                  static_cast<double>(machine.now() -
                                      std::max(sequence.scene_start(), sequence.live_from())) /
                      kNanosPerSecond);
    row_open = false;
  };
  auto seek_point = [&](const ShowPoint& to) {
    // Where to (a scene, or a show time), and how far into the current scene the key came.
    char where[32];
    std::snprintf(where, sizeof where, "%.3f", static_cast<double>(to.time) / kNanosPerSecond);
    char at[32];
    std::snprintf(at, sizeof at, " %.3f",
                  static_cast<double>(machine.now() - sequence.scene_start()) / kNanosPerSecond);
    window_.announce_now("seek " + (to.step ? step_name(*to.step) : std::string(where)) + at);
    end.next = Next::again;
    close_row();
    sequence.seek_to(to);
    end.from = sequence.seek_point();
    end.paused = paused_;
    display_until_ = wall_now() + kDisplayFor;
  };
  const ShowTimeline& timeline = show_timeline(options_.no_sound);
  // Seeks by time and steps go from the frame shown; a seek stays within the show.
  auto shown_frame = [&]() -> std::uint64_t { return current_ != nullptr ? current_->number : 0; };
  auto seek_by = [&](pc::Nanos delta) {
    const pc::Nanos last = frame_time(timeline.frames - 1);
    seek_point(
        ShowPoint{std::nullopt, std::clamp<pc::Nanos>(frame_time(shown_frame()) + delta, 0, last)});
  };
  // A step seeks the frame and stops there: the show runs to it again in virtual time, so it is
  // exactly the frame a headless run presents.
  auto step_frames = [&](int frames) {
    if (frames < 0 && shown_frame() == 0) return;
    const std::uint64_t to = shown_frame() + static_cast<std::uint64_t>(frames);
    const bool was_paused = paused_;
    paused_ = true;
    seek_point(ShowPoint{std::nullopt, frame_time(to)});
    paused_ = was_paused;
  };

  EventHandler handle;
  const ShowControls controls{[&] { pause(machine, sequence, handle); },
                              [&](std::size_t to) {
                                seek_point(ShowPoint{to, 0});
                              },
                              [&](int delta) {
                                change_volume(delta);
                                window_.announce(volume_event());
                              },
                              seek_by,
                              step_frames,
                              [&] {
                                toggle_mute();
                                window_.announce(volume_event());
                              }};
  handle = [&](const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
      if (!closed_) window_.hide();
      closed_ = true;
      escape.hold();
      return;
    }
    if (closed_) return;
    if (sequence.aborting()) {
      // A key pressed while a seek is under way is for the run that follows.
      if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) carried_.push_back(e);
      return;
    }
    if (is_escape(e)) {
      if (e.type == SDL_KEYUP) {
        escape.escape_released(wall_now());
      } else if (e.key.repeat == 0) {
        escape.escape_pressed(wall_now());
      }
      return;
    }
    if (e.type != SDL_KEYDOWN || e.key.repeat != 0) return;
    display_until_ = wall_now() + kDisplayFor;
    if (const auto changed = study_key(e)) {
      window_.announce(*changed);
      return;
    }
    apply_action(action_of(e.key), escape, sequence.step(), machine.now() - sequence.scene_start(),
                 controls);
  };

  set_scene_observer([&](const char* name, bool started) {
    if (started) {
      scene_counters() = {};
      sequence.scene_started(name);
      if (sequence.live() && !sequence.aborting()) open_row(machine.frames_presented());
      if (asked == kit::DeviceKind::output && kit::active_device() == kit::DeviceKind::silent) {
        tell_silent();
      }
      return;
    }
    close_row();
    escape.scene_ended();
    const auto step = sequence.step();
    if (options_.until && step && follows_step(*options_.until, *step)) escape.hold();
  });

  bool arrived = false;
  machine.set_display([&](const pc::Frame& frame) {
    if (!sequence.live()) {
      if (!sequence.reached(frame)) {
        escape.at_frame(frame);  // unseen, but the limits hold as in a headless run
        return;
      }
      if (!arrived) open_row(frame.number);
    }
    if (!arrived && !first) display_until_ = wall_now() + kDisplayFor;  // a seek has arrived
    arrived = true;
    if (sequence.aborting() || closed_) return;
    // The frame goes to the window first: a pause holds at the frame on the screen.
    ++shown_frames_;
    if (!run_shown) {
      window_.announce((shown_ ? "seeked " : "show ") + std::to_string(frame.number));
      run_shown = shown_ = true;
    }
    if (scene_due_) {
      window_.announce("scene " + *scene_due_ + " " + std::to_string(frame.number));
      scene_due_.reset();
    }
    last_frame_ = frame.number;
    current_ = &frame;
    current_step_ = sequence.step();
    if (sequence.live()) {
      present(frame, current_step_, machine.steady_time_of(frame.time));
      keep_clock_with_sound(machine, window_.shown_after());
      take_events(handle);
    } else {
      present(frame, current_step_);
      pause(machine, sequence, handle);  // arrived paused: frame by frame
    }
    current_ = nullptr;
    escape.at_frame(frame, wall_now());
  });

  if (!seek) sequence.go_live();
  run_show();

  const bool live = sequence.live();
  if (live) shown_time_ += machine.now() - sequence.live_from();
  if (kit::active_device() == kit::DeviceKind::output)
    window_.set_sound_latency(audio_.latency(), audio_.latency_source());
  window_.add_fell_behind(machine.times_fell_behind());
  close_row();
  last_screen_ = text_screen_of(machine);
  machine.set_display(nullptr);
  set_scene_observer(nullptr);
  install_machine(nullptr);

  if (closed_ || stop_requested()) {
    end.next = Next::quit;
  } else if (end.next != Next::again) {
    if (!live) {
      std::fprintf(stderr, "glimbor: the show ended before it reached --start\n");
      start_missed_ = true;
    } else if (options_.loop && !escape.held_by_key()) {
      end.next = Next::again;
      end.from = options_.start;
    }
  }
  return end;
}

int Session::play() {
  AtomicOutput json;
  std::string error;
  if (!options_.json_file.empty() && !json.open(options_.json_file, error)) {
    std::fprintf(stderr, "glimbor: %s\n", error.c_str());
    return 1;
  }
  const pc::Nanos wall_start = wall_now();
  std::optional<ShowPoint> start = options_.start;
  bool hold = false;
  for (bool first = true;; first = false) {
    const RunEnd end = run(start, first, hold);
    if (end.next == Next::again) {
      start = end.from;
      hold = end.paused;
      continue;
    }
    if (end.next == Next::finish && !options_.no_prompt) {
      window_.announce("restored");
      show_text(last_screen_, wall_now() + kPromptAfter, true);
    }
    break;
  }
  summary_.frames = shown_frames_;
  summary_.show_seconds = static_cast<double>(shown_time_) / kNanosPerSecond;
  summary_.wall_seconds = static_cast<double>(wall_now() - wall_start) / kNanosPerSecond;
  summary_.speed = summary_.wall_seconds > 0 ? summary_.show_seconds / summary_.wall_seconds : 0;
  if (start_missed_) return 1;  // a failed run: the --json target stays as it was
  if (json.is_open() && !(json.write(summary_json(summary_)) && json.commit(error))) {
    std::fprintf(stderr, "glimbor: %s\n",
                 error.empty() ? "cannot write the summary" : error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int play_show(WindowLink& window, const Options& options) {
  Session session(window, options);
  return session.play();
}

}  // namespace glimbor::host
