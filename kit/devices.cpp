// The sound devices and what paces the player on each: the output device (a host's audio
// thread pulls ticks), the capture device (ticks rendered as virtual time reaches them, exactly
// the audio of the time that has passed) and the silent device (a timer calls the player
// rate/100 times a second). An output that stops pulling hands the pace to the clock until it
// pulls again.
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

#include "kit/engine.h"

namespace glimbor::kit {
namespace detail {
namespace {

inline constexpr Nanos kSecond = 1'000'000'000;
inline constexpr std::int64_t kUpdateRateUnits = 100;  // update rates are in 1/100 Hz
// The player requests 40 x tempo (1/100 Hz): tempo 125 -> 50 calls a second.
inline constexpr std::int64_t kRatePerTempo = 40;
inline constexpr int kSilenceChunksPerSecond = 50;
inline constexpr std::uint8_t kStartVolume = 64;
// An output that has not pulled for kStallFloor longer than the audio it was given takes to be
// heard (its latency and its latest pull) has stalled: the main thread plays the music on by
// the clock. A sound server may take its time over the first pulls, while it sets up: until the
// output has taken kSteadyFrames, only kStartGrace without a pull is a stall.
inline constexpr Nanos kStallFloor = 200'000'000;
inline constexpr std::uint64_t kSteadyFrames = 22050;
inline constexpr Nanos kStartGrace = 3'000'000'000;

struct Capture {
  Nanos start = 0;
  std::uint64_t delivered = 0;        // frames handed to the sink
  std::uint64_t rendered = 0;         // frames of the ticks played so far
  std::vector<std::int16_t> pending;  // kept audio rendered, not yet delivered (stereo)
  std::deque<std::uint64_t> ahead;    // first frames of played ticks not yet begun
  int event = -1;
};

struct Silent {
  std::uint16_t rate = 0;
  std::uint8_t tempo = 125;
  Nanos last_tick = 0;  // when the latest call was due
  std::uint64_t ticks = 0;
  int event = -1;
};

struct Output {
  // The audio thread's; the main thread takes them over, under the lock, while it stalls.
  std::mutex render_lock;
  std::vector<std::int16_t> pending;
  std::uint64_t rendered = 0;
  std::atomic<std::uint64_t> pulls{0};
  // The end of the audio pulled so far, and how long the latest pull takes to be heard.
  std::atomic<std::uint64_t> pulled_end{0};
  std::atomic<Nanos> pull_heard_in{0};
  // Steady-clock ns at which frame 0 is heard, from the latest pull and the output's latency
  // then (rounded up). One word, so that the main thread never pairs one pull's frame with
  // another pull's time.
  std::atomic<std::int64_t> frame0_time{0};
  // Main thread: the latest frame reported as heard. The estimate from the pulls jitters;
  // reports never go back, so a row or position is never seen to change twice.
  std::uint64_t heard = 0;
  // Main thread: the latest frame reported as heard when the picture drawn now is seen; it
  // never goes back either, though the display's delay may shrink.
  std::uint64_t reported = 0;
  std::uint64_t start_frame = 0;  // the first frame the output plays (a seek's frame)
  // The scheduler's time of frame 0 by the music's clock: frame f plays, as on the capture
  // device, at origin + f / rate.
  Nanos origin = 0;
  bool first_module = false;  // no module has started since music_init
  bool paused = false;        // main thread; while set no pull runs
  std::int64_t paused_at = 0;
  // Main thread: the pull count last seen and when (scheduler time) it was first seen; the
  // latest report from the pulls and when it was made, from which a stall goes on by the clock.
  std::uint64_t seen_pulls = 0;
  Nanos last_pull_seen = 0;
  Nanos clock_base = 0;
  std::uint64_t clock_base_heard = 0;
  bool stalled = false;
  bool stall_told = false;
};

struct Kit {
  Setup setup;
  bool configured = false;
  bool open = false;
  DeviceKind active = DeviceKind::silent;
  Engine engine;
  Capture capture;
  Silent silent;
  Output output;
};

Kit& kit() {
  static Kit k;
  return k;
}

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::uint64_t frames_until(Nanos elapsed, int rate) {
  return elapsed <= 0 ? 0 : static_cast<std::uint64_t>(elapsed * rate / kSecond);
}

// --- capture ---

void capture_sync();

void capture_schedule() {
  Kit& k = kit();
  Scheduler* s = k.setup.scheduler;
  if (k.capture.event >= 0) s->cancel(k.capture.event);
  // The moment the next tick starts: ceil(frame * 1e9 / rate).
  const auto frame =
      static_cast<Nanos>(k.capture.ahead.empty() ? k.capture.rendered : k.capture.ahead.front());
  const Nanos at = k.capture.start + (frame * kSecond + k.setup.rate - 1) / k.setup.rate;
  k.capture.event = s->at(at, [] {
    kit().capture.event = -1;
    capture_sync();
  });
}

// Plays every tick that has started by the given frame, the one under way included.
void capture_render_through(std::uint64_t frame) {
  Kit& k = kit();
  const bool keep = !k.setup.audio_discarded;
  while (k.capture.rendered <= frame) {
    const std::uint64_t start = k.capture.rendered;
    const std::size_t before = k.capture.pending.size();
    const auto played = k.engine.play_tick(start, keep ? &k.capture.pending : nullptr);
    std::uint64_t frames = 0;
    if (!played) {  // no module plays: a stretch of silence
      frames = static_cast<std::uint64_t>(k.setup.rate / kSilenceChunksPerSecond);
      if (keep) k.capture.pending.resize(before + 2 * static_cast<std::size_t>(frames));
    } else if (keep) {
      frames = (k.capture.pending.size() - before) / 2;
    } else {
      frames = Engine::tick_frames(k.setup.rate, played->tick.tempo);
    }
    k.capture.rendered += frames;
    if (start > k.capture.delivered) k.capture.ahead.push_back(start);
  }
}

void capture_sync() {
  Kit& k = kit();
  const std::uint64_t target =
      frames_until(k.setup.scheduler->now() - k.capture.start, k.setup.rate);
  const bool keep = !k.setup.audio_discarded;
  capture_render_through(target);
  while (!k.capture.ahead.empty() && k.capture.ahead.front() <= target) {
    k.capture.ahead.pop_front();
  }
  const auto n = static_cast<std::size_t>(target - k.capture.delivered);
  if (n > 0 && keep) {
    if (k.setup.capture)
      k.setup.capture(std::span<const std::int16_t>(k.capture.pending.data(), 2 * n));
    k.capture.pending.erase(k.capture.pending.begin(),
                            k.capture.pending.begin() + static_cast<std::ptrdiff_t>(2 * n));
  }
  k.capture.delivered = target;
  capture_schedule();
}

// Drops what was rendered ahead of now, so that a change takes effect from the current frame.
void capture_restart() {
  Kit& k = kit();
  capture_sync();
  k.capture.pending.clear();
  k.capture.ahead.clear();
  k.capture.rendered = k.capture.delivered;
  capture_sync();
}

// --- silent ---

Nanos silent_interval(const Kit& k) {
  if (k.silent.rate == 0) return kSecond * kUpdateRateUnits / (kRatePerTempo * k.silent.tempo);
  return kSecond * kUpdateRateUnits / k.silent.rate;
}

void silent_schedule(Nanos at);

// due: the moment the tick was scheduled for. The next one is timed from there, not from when
// the handler got to run, so that a late interrupt (real time) does not slow the music down.
void silent_tick(Nanos due) {
  Kit& k = kit();
  k.silent.event = -1;
  k.silent.last_tick = due;
  const auto played = k.engine.play_tick(k.silent.ticks++, nullptr);
  if (!played) return;
  if (played->requested_tempo != 0) {
    k.silent.rate = static_cast<std::uint16_t>(kRatePerTempo * played->requested_tempo);
  }
  if (played->tick.tempo != 0) k.silent.tempo = played->tick.tempo;
  silent_schedule(k.silent.last_tick + silent_interval(k));
}

void silent_schedule(Nanos at) {
  Kit& k = kit();
  if (k.silent.event >= 0) k.setup.scheduler->cancel(k.silent.event);
  k.silent.event = k.setup.scheduler->at(at, [at] { silent_tick(at); });
}

void silent_cancel() {
  Kit& k = kit();
  if (k.silent.event >= 0) k.setup.scheduler->cancel(k.silent.event);
  k.silent.event = -1;
}

// --- output (the host's audio thread pulls; the main thread renders while it stalls) ---

// Renders ticks until frames [0, end) are rendered (no module: silence of `silence` samples).
void output_render_until(Output& o, Engine& engine, std::uint64_t end, std::size_t silence) {
  while (o.rendered < end) {
    const std::size_t before = o.pending.size();
    engine.play_tick(o.rendered, &o.pending);
    if (o.pending.size() == before) o.pending.resize(before + silence);
    o.rendered += (o.pending.size() - before) / 2;
  }
}

// The samples of a stretch of silence, rendered when no module plays.
std::size_t output_silence(const Kit& k) {
  return 2 * static_cast<std::size_t>(k.setup.rate / kSilenceChunksPerSecond);
}

// Drops the rendered frames before frame.
void output_drop_before(Output& o, std::uint64_t frame) {
  const std::uint64_t first = o.rendered - o.pending.size() / 2;
  if (frame <= first) return;
  o.pending.erase(o.pending.begin(),
                  o.pending.begin() + static_cast<std::ptrdiff_t>(2 * (frame - first)));
}

void output_pull(std::span<std::int16_t> stereo) {
  Kit& k = kit();
  Output& o = k.output;
  const std::lock_guard lock(o.render_lock);
  const std::uint64_t first = o.rendered - o.pending.size() / 2;
  const std::size_t frames = stereo.size() / 2;
  output_render_until(o, k.engine, first + frames, stereo.size());
  std::copy(o.pending.begin(), o.pending.begin() + static_cast<std::ptrdiff_t>(stereo.size()),
            stereo.begin());
  output_drop_before(o, first + frames);
  const auto first_ns = static_cast<std::int64_t>(first) * kSecond;
  const Nanos latency = k.setup.output->latency();
  o.frame0_time.store(steady_ns() + latency - (first_ns + k.setup.rate - 1) / k.setup.rate);
  o.pull_heard_in.store(latency + static_cast<Nanos>(frames) * kSecond / k.setup.rate);
  o.pulled_end.store(first + frames);
  o.pulls.fetch_add(1);
}

// The frame heard now on the output device: estimated from the pulls while the device pulls
// (nothing is heard before the first), never past the audio pulled; once it has not pulled for
// longer than that audio takes to be heard, carried on by the scheduler's clock, the main
// thread playing the ticks and dropping their audio, so that the device resumes where the
// music is.
std::uint64_t output_heard_now(Kit& k) {
  Output& o = k.output;
  const Nanos now = k.setup.scheduler->paced_now();
  const std::uint64_t pulls = o.pulls.load();
  const std::uint64_t pulled_end = o.pulled_end.load();
  const Nanos stall_after = pulled_end < o.start_frame + kSteadyFrames
                                ? kStartGrace
                                : o.pull_heard_in.load() + kStallFloor;
  if (pulls != o.seen_pulls) {
    o.seen_pulls = pulls;
    o.last_pull_seen = now;
    o.stalled = false;
  } else if (!o.stalled && !o.paused && now - o.last_pull_seen > stall_after) {
    o.stalled = true;
    if (!o.stall_told) {
      std::fputs(
          "Music kit: the sound output stopped taking audio; the music goes on by the clock\n",
          stderr);
      o.stall_told = true;
    }
  }
  if (!o.stalled) {
    if (pulls > 0) {
      const std::int64_t wall = o.paused ? o.paused_at : steady_ns();
      const std::int64_t heard = (wall - o.frame0_time.load()) * k.setup.rate / kSecond;
      o.heard = std::max(
          o.heard,
          std::min(pulled_end, static_cast<std::uint64_t>(std::max<std::int64_t>(heard, 0))));
    }
    o.clock_base = now;
    o.clock_base_heard = o.heard;
    return o.heard;
  }
  o.heard = std::max(o.heard, o.clock_base_heard + frames_until(now - o.clock_base, k.setup.rate));
  const std::lock_guard lock(o.render_lock);
  output_render_until(o, k.engine, o.heard + 1, output_silence(k));
  output_drop_before(o, o.heard);
  return o.heard;
}

// Renders the ticks through frame ahead of the pulls: the picture's delay may reach further
// than the audio the output has taken, and the row reported is to be the one heard then, not
// the latest mixed. The output takes what is rendered first.
void output_render_through(Kit& k, std::uint64_t frame) {
  Output& o = k.output;
  const std::lock_guard lock(o.render_lock);
  output_render_until(o, k.engine, frame + 1, output_silence(k));
}

}  // namespace

Scheduler* scheduler() {
  return kit().setup.scheduler;
}
bool device_open() {
  return kit().open;
}

void switch_to_text_mode() {
  if (kit().setup.set_text_mode) kit().setup.set_text_mode();
}

void shut_down() {
  Kit& k = kit();
  if (!k.open) return;
  cancel_retrace_events();
  Scheduler* s = k.setup.scheduler;
  if (k.capture.event >= 0) s->cancel(k.capture.event);
  k.capture.event = -1;
  silent_cancel();
  if (k.active == DeviceKind::output) k.setup.output->close();
  k.engine.close();
  release_instruments();
  release_pool();
  k.open = false;
}

bool start_module(const ConvertedModule& module, const std::array<std::int8_t, 4>& panning,
                  std::string& error) {
  Kit& k = kit();
  switch (k.active) {
    case DeviceKind::capture: {
      capture_sync();
      if (!k.engine.load(module, panning, error)) return false;
      capture_restart();
      return true;
    }
    case DeviceKind::silent:
      silent_cancel();
      if (!k.engine.load(module, panning, error)) return false;
      k.silent.tempo = 125;
      silent_tick(k.setup.scheduler->now());
      return true;
    case DeviceKind::output: {
      Output& o = k.output;
      const std::lock_guard lock(o.render_lock);
      if (!k.engine.playing()) {
        // As on the capture device, the module starts on the frame of its moment on the clock:
        // the silence rendered ahead of it and not yet pulled goes, and had the output already
        // taken more, the module starts after that and the music's clock moves with it. The
        // first module's moment is music_init's: in a virtual run opening the sound output and
        // relinking take no time, and in real time they are no part of the show either.
        const Nanos now = o.first_module ? k.capture.start : k.setup.scheduler->now();
        const std::uint64_t first = o.rendered - o.pending.size() / 2;
        const std::uint64_t due = frames_until(now - o.origin, k.setup.rate);
        const std::uint64_t at = std::max(first, due);
        o.pending.assign(2 * static_cast<std::size_t>(at - first), 0);
        o.rendered = at;
        if (at != due) o.origin = now - static_cast<Nanos>(at) * kSecond / k.setup.rate;
      }
      o.first_module = false;
      // Otherwise what the audio thread has rendered ahead (less than a tick or a pull) plays
      // out first.
      if (!k.engine.load(module, panning, error)) return false;
      o.heard = 0;
      o.reported = 0;
      return true;
    }
  }
  return false;
}

void stop_module() {
  Kit& k = kit();
  if (k.active == DeviceKind::capture) capture_sync();
  if (k.active == DeviceKind::silent) silent_cancel();
  k.engine.unload();
  if (k.active == DeviceKind::capture) capture_restart();
}

void set_volume(std::uint8_t volume) {
  if (kit().active == DeviceKind::capture && kit().open) capture_sync();
  kit().engine.set_volume(volume);
}

void set_update_rate(std::uint16_t rate) {
  Kit& k = kit();
  k.silent.rate = rate;
  if (k.open && k.active == DeviceKind::silent && k.engine.playing()) {
    silent_schedule(std::max(k.setup.scheduler->now(), k.silent.last_tick + silent_interval(k)));
  }
}

MusicInfo heard_now() {
  Kit& k = kit();
  std::optional<Tick> t;
  if (k.open) {
    // Heard as the picture drawn now is seen: the field the clock's time now draws, seen so
    // much later than the sound heard now (the output's, which plays by the wall clock's pace).
    const Nanos now = k.setup.scheduler->now();
    const Nanos seen = k.setup.seen_at
                           ? picture_seen_at(now, k.setup.seen_at,
                                             k.setup.seen_halfway && k.active == DeviceKind::output)
                           : now;
    switch (k.active) {
      case DeviceKind::capture: {
        capture_sync();
        const std::uint64_t frame = frames_until(seen - k.capture.start, k.setup.rate);
        if (frame > k.capture.delivered) {
          capture_render_through(frame);
          capture_schedule();
        }
        t = k.engine.tick_at(std::max(frame, k.capture.delivered));
        break;
      }
      case DeviceKind::silent:
        t = k.engine.latest();
        break;
      case DeviceKind::output: {
        const std::uint64_t frame =
            output_heard_now(k) + frames_until(seen - k.setup.scheduler->paced_now(), k.setup.rate);
        k.output.reported = std::max(k.output.reported, frame);
        output_render_through(k, k.output.reported);
        t = k.engine.tick_at(k.output.reported);
        break;
      }
    }
  }
  MusicInfo info;
  if (t) {
    info.position = t->position;
    info.row = t->row;
    info.pattern = k.engine.pattern_at(t->position);
    info.speed = t->speed;
    info.tempo = t->tempo;
    info.tick = t->tick;
  }
  return info;
}

// From a seek's unseen part to real time. The output counts its frames on from the capture's,
// so the ticks published so far keep their frames, and what the capture rendered ahead of now
// (the rest of the tick under way) is the first audio pulled.
DeviceKind hand_over() {
  Kit& k = kit();
  if (!k.open || k.active != DeviceKind::capture) return k.active;
  capture_sync();
  Scheduler* s = k.setup.scheduler;
  if (k.capture.event >= 0) s->cancel(k.capture.event);
  k.capture.event = -1;
  Output& o = k.output;
  o.rendered = k.capture.rendered;
  o.pending = std::move(k.capture.pending);
  k.capture.pending.clear();
  o.heard = k.capture.delivered;
  o.paused = false;
  o.seen_pulls = o.pulls.load();
  o.last_pull_seen = s->paced_now();
  o.clock_base = o.last_pull_seen;
  o.clock_base_heard = o.heard;
  o.stalled = false;
  o.start_frame = k.capture.delivered;
  o.pulled_end = o.start_frame;
  o.origin = k.capture.start;
  o.first_module = false;
  k.active = DeviceKind::output;
  if (k.setup.output != nullptr && k.setup.output->open(k.setup.rate, output_pull)) {
    return k.active;
  }
  // No sound device: the player goes on from the timer at the rate the scene has set.
  k.active = DeviceKind::silent;
  o.pending.clear();
  if (const auto t = k.engine.latest(); t && t->tempo != 0) k.silent.tempo = t->tempo;
  k.silent.last_tick = s->now();
  if (k.engine.playing()) silent_schedule(k.silent.last_tick + silent_interval(k));
  return k.active;
}

void pause(bool paused) {
  Kit& k = kit();
  Output& o = k.output;
  if (!k.open || k.active != DeviceKind::output || o.paused == paused) return;
  if (paused) {
    k.setup.output->set_paused(true);
    o.paused_at = steady_ns();
  } else {
    o.frame0_time.fetch_add(steady_ns() - o.paused_at);  // the audio thread is not pulling
    k.setup.output->set_paused(false);
  }
  o.paused = paused;
}

std::optional<Nanos> sound_lag(Nanos picture_delay) {
  const Kit& k = kit();
  const Output& o = k.output;
  if (!k.open || k.active != DeviceKind::output || o.paused || o.stalled || o.pulls.load() == 0 ||
      !k.engine.playing()) {
    return std::nullopt;
  }
  // The clock's time of the sound heard now, and of the picture up now.
  const Nanos heard = o.origin + (steady_ns() - o.frame0_time.load());
  return k.setup.scheduler->paced_now() - picture_delay - heard;
}

}  // namespace detail

std::optional<Nanos> sound_lag(Nanos picture_delay) {
  return detail::sound_lag(picture_delay);
}

std::uint64_t capture_frames_at(Nanos t) {
  const detail::Kit& k = detail::kit();
  return detail::frames_until(t - k.capture.start, k.setup.rate);
}

DeviceKind hand_over_to_output() {
  return detail::hand_over();
}

void pause_output(bool paused) {
  detail::pause(paused);
}

void set_volume_percent(int percent) {
  detail::Kit& k = detail::kit();
  k.setup.volume = percent;
  if (k.open && k.active == DeviceKind::capture) detail::capture_sync();
  k.engine.set_loudness(percent);
}

void configure(const Setup& setup) {
  detail::Kit& k = detail::kit();
  k.setup = setup;
  k.configured = true;
}

DeviceKind active_device() {
  return detail::kit().active;
}

}  // namespace glimbor::kit

namespace glimbor {

int music_set_defaults() {
  kit::detail::Kit& k = kit::detail::kit();
  if (k.setup.rate <= 0) k.setup.rate = kit::Setup{}.rate;
  return 0;
}

int music_init() {
  using namespace kit;
  detail::Kit& k = detail::kit();
  if (k.open) return 0;
  if (!k.configured || k.setup.scheduler == nullptr) {
    music_error_exit(static_cast<int>(KitError::not_configured));
  }
  k.active = k.setup.device;
  k.capture = detail::Capture{};
  k.capture.start = k.setup.scheduler->now();
  k.silent = detail::Silent{};
  k.output.pending.clear();
  k.output.rendered = 0;
  k.output.start_frame = 0;
  k.output.origin = k.capture.start;
  k.output.first_module = true;
  k.output.pulled_end = 0;
  k.output.heard = 0;
  k.output.reported = 0;
  detail::reset_picture_timing();
  k.output.paused = false;
  k.output.pulls = 0;
  k.output.seen_pulls = 0;
  k.output.last_pull_seen = k.setup.scheduler->now();
  k.output.clock_base = k.output.last_pull_seen;
  k.output.clock_base_heard = 0;
  k.output.stalled = false;
  k.output.stall_told = false;
  k.engine.set_volume(detail::kStartVolume);
  k.engine.set_loudness(k.setup.volume);
  k.engine.set_separation(k.setup.separation);
  const bool mixes = k.active == DeviceKind::output ||
                     (k.active == DeviceKind::capture && !k.setup.audio_discarded);
  if (!k.engine.open(k.setup.rate, mixes)) {
    music_error_exit(static_cast<int>(KitError::device_failure), "the player cannot start");
  }
  if (k.active == DeviceKind::output &&
      (k.setup.output == nullptr || !k.setup.output->open(k.setup.rate, detail::output_pull))) {
    k.active = DeviceKind::silent;
    k.engine.open(k.setup.rate, false);
  }
  k.open = true;
  if (k.active == DeviceKind::capture) detail::capture_sync();
  return 0;
}

int music_close() {
  using namespace kit;
  detail::Kit& k = detail::kit();
  if (!k.open) detail::uninitialisation_failure_exit(static_cast<int>(KitError::not_initialised));
  if (k.active == DeviceKind::capture) detail::capture_sync();
  detail::shut_down();
  return 0;
}

}  // namespace glimbor
