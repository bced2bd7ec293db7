// The show in virtual time, as fast as the machine runs it, with optional captures and a summary
// of the scenes.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/hal.h"
#include "host/common/audio_rate.h"
#include "host/common/escape_control.h"
#include "host/common/show_run.h"
#include "host/common/summary.h"
#include "host/common/vga_timeline.h"
#include "host/headless/audio_range.h"
#include "host/headless/headless.h"
#include "host/headless/progress.h"
#include "host/headless/run_outputs.h"
#include "show/show.h"

namespace glimbor::host {

namespace {
constexpr double kNanosPerSecond = 1e9;
constexpr std::uint64_t kProgressEveryFrames = 64;
// The DOS prompt in a recording: about a second before the show, two seconds after it (70.086
// refreshes a second), as the window shows it.
constexpr int kPromptFrames = 70;
constexpr int kRestoredScreenFrames = 140;

// The machine's text screen as the monitor would show it.
pc::Frame text_screen_frame(pc::Machine& machine) {
  pc::Frame frame;
  frame.video_mode = pc::kModeText80x25;
  frame.text = machine.text().data();
  frame.cursor_row = machine.cursor_row();
  frame.cursor_column = machine.cursor_column();
  return frame;
}

// A run cut short by a stop signal exits with 128 + the signal's number, as a shell reports a
// process the signal ended; its files are complete.
constexpr int kExitSignal = 128;
constexpr pc::Nanos kFramePeriod = pc::retrace_end(1) - pc::retrace_end(0);

// Where a stop signal was first seen, and what the captures hold.
struct StopPoint {
  std::uint64_t frame = 0;
  pc::Nanos time = 0;
  const char* scene = nullptr;
};
struct Captured {
  std::optional<pc::Nanos> first;  // the first captured frame's time
  pc::Nanos end = 0;               // the end of the last captured frame
  std::uint64_t next_refresh = 0;  // the refresh after it
  std::optional<StopPoint> stop;
};

double seconds_of(pc::Nanos t) {
  return static_cast<double>(t) / kNanosPerSecond;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a run has to finish, for the exit paths that leave through std::exit (the music kit's
// error exit, the DOS exit service) instead of returning from the show.
struct Run {
  RunOutputs outputs;
  AudioRange audio{[this](std::span<const std::int16_t> stereo) { outputs.audio(stereo); }};
  Summary summary;
  pc::Machine* machine = nullptr;
  std::FILE* table = stdout;  // where the summary table goes
  bool progress = false;      // a progress line is on standard error
  bool in_scene = false;      // the last summary row has no end yet
  // With --start: the row of the scene under way at the start point, once it is reached. The
  // summary starts there.
  std::optional<std::size_t> first_row;
  std::chrono::steady_clock::time_point wall_start;
};
Run* active_run = nullptr;

void fill_totals(Run& run) {
  auto& scenes = run.summary.scenes;
  scenes.erase(scenes.begin(),
               scenes.begin() + static_cast<std::ptrdiff_t>(run.first_row.value_or(scenes.size())));
  run.summary.frames = run.machine->frames_presented();
  run.summary.show_seconds = static_cast<double>(run.machine->now()) / kNanosPerSecond;
  run.summary.wall_seconds = seconds_since(run.wall_start);
  run.summary.speed =
      run.summary.wall_seconds > 0 ? run.summary.show_seconds / run.summary.wall_seconds : 0;
}

// Prints the table and finishes the outputs; false if any of them failed.
bool finish_run(Run& run, bool stopped_early) {
  bool ok =
      std::fputs(summary_table(run.summary).c_str(), run.table) >= 0 && std::fflush(run.table) == 0;
  if (!ok) {
    std::fprintf(stderr, "glimbor: cannot write the summary table: %s\n", std::strerror(errno));
  }
  run.audio.flush();
  // The encoders may still hold frames (a clip: up to its first seconds, until its palette is
  // known): the wait is told while there is a progress line.
  const bool told = run.progress && run.outputs.records();
  if (told) {
    std::fputs("glimbor: finishing the recording ...", stderr);
    std::fflush(stderr);
  }
  const std::vector<std::string> failures = run.outputs.finish(run.summary, stopped_early);
  if (told) std::fputs("\r\033[K", stderr);
  for (const std::string& failure : failures) {
    std::fprintf(stderr, "glimbor: %s\n", failure.c_str());
    ok = false;
  }
  return ok;
}

// The process ends inside the show: the summary keeps the scenes that ended (the one under way
// has no end point), the capture fades out.
void finish_at_exit() {
  if (active_run == nullptr) return;
  Run& run = *active_run;
  active_run = nullptr;
  if (run.progress) std::fputs("\r\033[K", stderr);
  if (!run.first_row) {  // before --start: nothing was captured, every target stays as it was
    run.outputs.discard();
    return;
  }
  if (run.in_scene) run.summary.scenes.pop_back();
  fill_totals(run);
  finish_run(run, true);
  std::string names;
  for (const std::string& name : run.outputs.finished()) names += " " + name;
  if (!names.empty()) {
    std::fprintf(stderr, "glimbor: the show ended early; these hold what ran until then:%s\n",
                 names.c_str());
  }
}
}  // namespace

int run_headless(const Options& options) {
  install_stop_signals();
  // A reader that goes away (`| head`) fails the writes to standard output, which are then told
  // like any other failed output, instead of killing the run before its files are finished.
  std::signal(SIGPIPE, SIG_IGN);
  // std::exit leaves this frame standing: finish_at_exit can still reach the run.
  Run run;
  std::vector<std::string> errors;
  if (!run.outputs.open(options, errors)) {
    for (const std::string& error : errors) std::fprintf(stderr, "glimbor: %s\n", error.c_str());
    return 1;
  }
  if (writes_to_standard_output(options)) run.table = stderr;

  pc::Machine machine(pc::TimeKind::virtual_);
  run.machine = &machine;
  // A second run in one process (a program built on the library) plays the same show.
  begin_run(machine);

  // The captures run from --start to --until; the audio is cut where the captured frames' refreshes
  // begin and end, as a recording holds it under them.
  bool capturing = !options.start;
  bool captures_ended = false;
  if (capturing) run.first_row = 0;
  if (capturing) run.audio.begin_at(0);
  // Audio positions as the recording reckons them: samples on the VGA's time line from power-on,
  // tied to the device's count at its first audio.
  std::optional<std::int64_t> capture_origin;
  std::int64_t audio_delivered = 0;
  auto audio_at_refresh = [&](std::uint64_t refresh) -> std::uint64_t {
    if (!capture_origin) return 0;
    const std::int64_t at =
        samples_before_refresh(static_cast<std::int64_t>(refresh), kAudioRate) - *capture_origin;
    return static_cast<std::uint64_t>(std::max<std::int64_t>(at, 0));
  };

  kit::Setup setup;
  setup.scheduler = &machine;
  setup.device = options.no_sound ? kit::DeviceKind::silent : kit::DeviceKind::capture;
  if (run.outputs.captures_audio() || run.outputs.records()) {
    setup.capture = [&](std::span<const std::int16_t> stereo) {
      run.outputs.record_audio(machine.now(), stereo);
      audio_delivered += static_cast<std::int64_t>(stereo.size() / 2);
      if (!capture_origin)
        capture_origin = samples_before(machine.now(), kAudioRate) - audio_delivered;
      run.audio.add(stereo);
    };
  } else {
    setup.audio_discarded = true;  // nobody hears or keeps it: mixed at the lowest rate
  }
  setup.seen_at = pc::field_seen_from;  // the emulated monitor is the display
  setup.set_text_mode = [&machine] { machine.bios_set_mode(pc::kModeText80x25); };
  setup.rate = kAudioRate;
  setup.volume = options.volume;
  setup.separation = options.separation.value_or(kStoredSeparation);
  kit::configure(setup);
  // The progress line covers the captured part: its show time and the wall time since it began.
  const ShowSpan span = expected_span(options);
  auto capture_wall_start = std::chrono::steady_clock::now();
  auto start_captures = [&] {
    capturing = true;
    capture_wall_start = std::chrono::steady_clock::now();
    run.first_row = run.summary.scenes.empty() ? 0 : run.summary.scenes.size() - 1;
  };
  // The captures end where refresh `refresh` begins.
  auto end_captures = [&](std::uint64_t refresh) {
    captures_ended = true;
    run.audio.end_at(audio_at_refresh(refresh));
  };

  run.progress = isatty(STDERR_FILENO) != 0;
  run.wall_start = std::chrono::steady_clock::now();
  capture_wall_start = run.wall_start;
  EscapeControl escape([&machine](std::uint8_t code) { machine.key_event(code); },
                       options.escape_at, hold_time(options.max_seconds, options.until));
  if (options.until && options.until->step == 0) {
    escape.hold();
    captures_ended = true;
  }
  // --still: due at the next frame once its scene has started, or at the first frame at its time.
  bool still_due = false;
  bool still_taken = false;
  pc::Nanos scene_start = 0;
  std::optional<std::size_t> step;
  const char* scene = "the start-up";  // under way, for the message of a stop signal
  Captured captured;
  set_scene_observer([&](const char* name, bool started) {
    if (started) {
      scene = name;
      run.summary.scenes.push_back(
          begin_scene_row(name, machine.frames_presented(), music_point_now()));
      run.in_scene = true;
      scene_start = machine.now();
      step = step_started(name, step);
      if (!capturing && step && starts_step(*options.start, *step)) start_captures();
      run.outputs.scene(name);
      if (options.still_point && step && starts_step(*options.still_point, *step)) {
        still_due = true;
      }
      return;
    }
    if (run.summary.scenes.empty()) return;
    run.in_scene = false;
    end_scene_row(run.summary.scenes.back(), machine.frames_presented(), music_point_now(),
                  static_cast<double>(machine.now() - scene_start) / kNanosPerSecond);
    if (options.until && step && follows_step(*options.until, *step)) {
      end_captures(captured.next_refresh);
      escape.hold();
    }
  });

  machine.set_display([&](const pc::Frame& frame) {
    if (!captured.stop && stop_requested())
      captured.stop = StopPoint{frame.number, frame.time, scene};
    escape.at_frame(frame);
    if (options.still_point && !still_taken &&
        (still_due || reached_at_frame(*options.still_point, frame))) {
      still_taken = true;
      run.outputs.still(frame);
      if (run.outputs.only_still()) escape.hold();  // nothing else to run for
    }
    if (!capturing && reached_at_frame(*options.start, frame)) start_captures();
    if (capturing && !captures_ended && options.until && reached_at_frame(*options.until, frame)) {
      end_captures(frame.number);
    }
    if (capturing && !captures_ended) {
      if (!captured.first) run.audio.begin_at(audio_at_refresh(frame.number));
      run.audio.seen_until(audio_at_refresh(frame.number));
      run.outputs.frame(frame);
      if (!captured.first) captured.first = frame.time;
      captured.end = frame.time + kFramePeriod;
      captured.next_refresh = frame.number + 1;
      // A failed write will not get better: the show ends (as a held Escape ends it) rather
      // than running on into outputs that are lost.
      if (run.outputs.failed()) {
        end_captures(captured.next_refresh);
        escape.hold();
      }
    }
    if (run.progress && capturing && frame.number % kProgressEveryFrames == 0) {
      const double shown = static_cast<double>(frame.time) / kNanosPerSecond;
      std::fputs(progress_line(std::max(shown - span.from, 0.0), span.to - span.from,
                               seconds_since(capture_wall_start))
                     .c_str(),
                 stderr);
      std::fflush(stderr);
    }
  });

  // A recording of the show from its start opens on the DOS prompt, as the window does.
  const bool prompt = !options.no_prompt && capturing;
  if (prompt) run.outputs.record_screen(text_screen_frame(machine), kPromptFrames, "DOS prompt");

  static const bool at_exit_registered = std::atexit(finish_at_exit) == 0;
  if (at_exit_registered) active_run = &run;
  const int status = run_show();
  active_run = nullptr;

  // ... and, when the show ran to its end, closes on the screen it restored.
  if (prompt && !escape.held() && !captures_ended) {
    run.outputs.record_screen(text_screen_frame(machine), kRestoredScreenFrames, "text screen");
  }

  fill_totals(run);
  machine.set_display(nullptr);
  set_scene_observer(nullptr);
  if (run.progress) std::fputs("\r\033[K", stderr);
  install_machine(nullptr);
  run.machine = nullptr;
  const int stop_signal = captured.stop ? stop_signal_number() : 0;
  if (!capturing) {
    // Nothing was captured: every target stays as it was.
    run.outputs.discard();
    if (stop_signal != 0) {
      std::fprintf(stderr,
                   "glimbor: interrupted by %s before --start was reached; nothing is written\n",
                   stop_signal_name(stop_signal));
      return kExitSignal + stop_signal;
    }
    std::fprintf(stderr, "glimbor: the show ended before it reached --start; nothing is written\n");
    return 1;
  }

  // Escape held by a limit or a stop signal: the capture stops before the music's end.
  const bool ok = finish_run(run, escape.held());
  if (stop_signal != 0) {
    std::fprintf(stderr,
                 "glimbor: interrupted by %s at %.3f s of show (frame %llu, in %s): the captures "
                 "hold the show from %.3f s to %.3f s\n",
                 stop_signal_name(stop_signal), seconds_of(captured.stop->time),
                 static_cast<unsigned long long>(captured.stop->frame), captured.stop->scene,
                 seconds_of(captured.first.value_or(0)), seconds_of(captured.end));
    return kExitSignal + stop_signal;
  }
  return ok ? status : 1;
}

}  // namespace glimbor::host
