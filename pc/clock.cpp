// The one clock: retrace scan-outs and timer interrupts in time order, in real or virtual time.
// Field k is what the monitor draws from the end of retrace k; a program that writes its frame
// just after the retrace is seen in that field, as on a VGA. The field's frame is taken when it
// has been drawn, at the start of retrace k + 1, so that it holds everything written meanwhile.
// Both kinds keep the same machine time (waits move it to their moment, port accesses by their
// cost); in real time the steady clock paces it, so that a real run's frames are a virtual run's
// for as long as the machine keeps up.
#include <algorithm>
#include <thread>

#include "pc/machine_state.h"

namespace glimbor::pc {

namespace {

enum class Due { none, scanout, event };

constexpr Nanos kMillion = 1'000'000;
// The rate a host may give the clock: a tenth faster or slower than the steady clock at most.
constexpr std::int32_t kMaxRatePpm = 100'000;
// Real time: further behind its pace than this (a frame that took too long to draw, a thread
// the system kept waiting), the machine gives up keeping a virtual run's time.
constexpr Nanos kMostBehind = 10'000'000;
// Real time: further ahead than this (a loop of port accesses that never waits, each taking
// less than the bus cycle it is charged), the machine sleeps until its pace has caught up.
constexpr Nanos kMostAhead = 1'000'000;

// n * by / over without overflow for any n a run reaches (over > 0).
Nanos scaled(Nanos n, Nanos by, Nanos over) {
  return n / over * by + n % over * by / over;
}

// Field k has been drawn when retrace k + 1 starts.
Nanos field_drawn(std::int64_t k) {
  return retrace_start(k + 1);
}

Nanos scanout_time(const Machine::State& s) {
  return field_drawn(s.next_scanout);
}

Nanos first_event_time(const Machine::State& s) {
  return s.events.first_time();
}

// What runs next among the things due at or before limit. A scan-out goes first when a timer
// interrupt falls due at the same moment; timer interrupts wait while interrupts are disabled.
Due next_due(const Machine::State& s, Nanos limit) {
  const bool event_waiting = s.interrupts && !s.events.empty();
  const Nanos scan = scanout_time(s);
  if (event_waiting && first_event_time(s) < scan) {
    return first_event_time(s) <= limit ? Due::event : Due::none;
  }
  return scan <= limit ? Due::scanout : Due::none;
}

Nanos due_time(const Machine::State& s, Due d) {
  return d == Due::scanout ? scanout_time(s) : first_event_time(s);
}

// Handlers may call back into the machine (schedule, cancel, read the clock): the event leaves
// the queue before it runs, and while it runs waits and port costs do not move the clock.
void run_event(Machine::State& s) {
  std::function<void()> handler = s.events.pop_first();
  ++s.handler_depth;
  handler();
  --s.handler_depth;
}

void scan_out(Machine::State& s, bool show) {
  const std::int64_t k = s.next_scanout++;
  if (!show) return;
  ++s.presented;
  if (!s.display) return;
  Frame f;
  f.number = static_cast<std::uint64_t>(k);
  f.time = retrace_end(k);
  f.pixels = s.video.data();
  f.palette = s.dac.entries().data();
  f.text = s.text.data();
  f.video_mode = s.mode;
  f.border = s.attribute[kAttributeBorderRegister];
  f.display_enabled = (s.attribute_address & kAttributeDisplayEnabled) != 0;
  f.cursor_row = s.cursors[0][0];
  f.cursor_column = s.cursors[0][1];
  ++s.handler_depth;
  s.display(f);
  --s.handler_depth;
}

// The machine's clock steps from one due thing to the next up to t, landing on each exactly. A
// handler may switch a virtual clock to real time: the caller then goes on in real time.
void advance(Machine::State& s, Nanos t) {
  const TimeKind kind = s.kind;
  for (Due d = next_due(s, t); d != Due::none; d = next_due(s, t)) {
    s.machine_now = std::max(s.machine_now, due_time(s, d));
    if (d == Due::scanout) {
      scan_out(s, true);
    } else {
      run_event(s);
    }
    if (s.kind != kind) return;
  }
  s.machine_now = std::max(s.machine_now, t);
}

// The pace at the steady moment at (not paused).
Nanos real_now_at(const Machine::State& s, std::chrono::steady_clock::time_point at) {
  const Nanos elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(at - s.anchor).count();
  if (elapsed <= 0) return s.anchor_now;  // held
  return s.anchor_now + elapsed + scaled(elapsed, s.rate_ppm, kMillion);
}

// Real time: where the steady clock has brought the machine's time by now.
Nanos pace_now(const Machine::State& s) {
  if (s.paused) return s.paused_now;
  return real_now_at(s, std::chrono::steady_clock::now());
}

// Real time: the thread sleeps until the pace reaches t, or less (a host's sleep may return
// early; the caller asks again).
void sleep_for_pace(Machine::State& s, Nanos t) {
  if (s.sleep) {
    s.sleep(t);
  } else {
    std::this_thread::sleep_until(clock_steady_at(s, t));
  }
}

// Real time: a machine fallen further behind its pace than kMostBehind gives up the time it
// keeps and takes the pace's, as a slow PC would: everything overdue runs in order, and of
// several overdue scan-outs only the newest is presented, so a late frame costs one present,
// not a burst.
void keep_up(Machine::State& s, Nanos pace) {
  if (pace - s.machine_now <= kMostBehind) return;
  ++s.fell_behind;
  s.machine_now = pace;
  for (Due d = next_due(s, pace); d != Due::none; d = next_due(s, pace)) {
    if (d == Due::scanout) {
      scan_out(s, field_drawn(s.next_scanout + 1) > pace);
    } else {
      run_event(s);
    }
  }
}

// Real time: the machine keeps a virtual run's time, waiting at each due thing and at t until
// the pace has reached it.
void wait_real(Machine::State& s, Nanos t) {
  for (;;) {
    keep_up(s, pace_now(s));
    const Due d = next_due(s, t);
    const Nanos at = d == Due::none ? t : due_time(s, d);
    while (at > s.machine_now && pace_now(s) < at) sleep_for_pace(s, at);
    advance(s, at);
    if (s.machine_now >= t) return;
  }
}

}  // namespace

Nanos clock_now(const Machine::State& s) {
  return s.machine_now;
}

Nanos clock_paced_now(const Machine::State& s) {
  return s.kind == TimeKind::virtual_ ? s.machine_now : pace_now(s);
}

std::chrono::steady_clock::time_point clock_steady_at(const Machine::State& s, Nanos t) {
  const auto from = [](Nanos n) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::nanoseconds(n));
  };
  if (s.paused) return std::chrono::steady_clock::now() + from(t - s.paused_now);
  const Nanos d = t - s.anchor_now;
  return s.anchor + from(d - scaled(d, s.rate_ppm, kMillion + s.rate_ppm));
}

void clock_wait_until(Machine::State& s, Nanos t) {
  if (s.handler_depth > 0) return;
  if (s.kind == TimeKind::virtual_) {
    advance(s, t);
    if (s.kind == TimeKind::virtual_) return;
  }
  wait_real(s, t);
}

void clock_switch_to_real(Machine::State& s) {
  if (s.kind == TimeKind::real) return;
  s.anchor = std::chrono::steady_clock::now();
  s.anchor_now = s.machine_now;
  s.kind = TimeKind::real;
}

void clock_pause(Machine::State& s) {
  if (s.kind != TimeKind::real || s.paused) return;
  s.paused_now = pace_now(s);
  s.paused = true;
}

void clock_resume(Machine::State& s) {
  if (!s.paused) return;
  s.paused = false;
  s.anchor = std::chrono::steady_clock::now();
  s.anchor_now = s.paused_now;
}

void clock_set_rate(Machine::State& s, std::int32_t ppm) {
  if (s.kind != TimeKind::real) return;
  const auto now = std::chrono::steady_clock::now();
  if (!s.paused && s.anchor < now) {
    s.anchor_now = real_now_at(s, now);
    s.anchor = now;
  }
  s.rate_ppm = std::clamp(ppm, -kMaxRatePpm, kMaxRatePpm);
}

void clock_hold(Machine::State& s, Nanos d) {
  if (s.kind != TimeKind::real || s.paused || d <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  s.anchor_now = real_now_at(s, now);
  s.anchor =
      std::max(s.anchor, now) +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(d));
}

void clock_port_access(Machine::State& s) {
  if (s.handler_depth > 0) return;
  if (s.kind == TimeKind::virtual_) {
    advance(s, s.machine_now + kPortAccessCost);
    return;
  }
  const Nanos pace = pace_now(s);
  keep_up(s, pace);
  advance(s, s.machine_now + kPortAccessCost);
  if (s.machine_now - pace > kMostAhead) sleep_for_pace(s, s.machine_now);
}

void clock_run_due(Machine::State& s) {
  if (s.handler_depth > 0) return;
  if (s.kind == TimeKind::real) keep_up(s, pace_now(s));
  advance(s, s.machine_now);
}

}  // namespace glimbor::pc
