// The one clock: retrace scan-outs and timer interrupts in time order, in real or virtual time.
// Field k is what the monitor draws from the end of retrace k; a program that writes its frame
// just after the retrace is seen in that field, as on a VGA. The field's frame is taken when it
// has been drawn, at the start of retrace k + 1, so that it holds everything written meanwhile.
#include <algorithm>
#include <thread>

#include "pc/machine_state.h"

namespace glimbor::pc {

namespace {

enum class Due { none, scanout, event };

constexpr Nanos kMillion = 1'000'000;
// The rate a host may give the clock: a tenth faster or slower than the steady clock at most.
constexpr std::int32_t kMaxRatePpm = 100'000;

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

// Virtual time: the clock steps from one due thing to the next, landing on each exactly. A
// handler may switch the clock to real time; the rest of the way is then real.
void advance_virtual(Machine::State& s, Nanos t) {
  for (Due d = next_due(s, t); d != Due::none; d = next_due(s, t)) {
    s.virtual_now = std::max(s.virtual_now, due_time(s, d));
    if (d == Due::scanout) {
      scan_out(s, true);
    } else {
      run_event(s);
    }
    if (s.kind != TimeKind::virtual_) return;
  }
  s.virtual_now = std::max(s.virtual_now, t);
}

// Real time: everything overdue runs in order; of several overdue scan-outs only the newest
// is presented, so a late frame costs one present, not a burst.
void run_due_real(Machine::State& s) {
  const Nanos limit = clock_now(s);
  for (Due d = next_due(s, limit); d != Due::none; d = next_due(s, limit)) {
    if (d == Due::scanout) {
      scan_out(s, field_drawn(s.next_scanout + 1) > limit);
    } else {
      run_event(s);
    }
  }
}

// The real clock's time at the steady moment at (not paused).
Nanos real_now_at(const Machine::State& s, std::chrono::steady_clock::time_point at) {
  const Nanos elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(at - s.anchor).count();
  if (elapsed <= 0) return s.anchor_now;  // held
  return s.anchor_now + elapsed + scaled(elapsed, s.rate_ppm, kMillion);
}

}  // namespace

Nanos clock_now(const Machine::State& s) {
  if (s.kind == TimeKind::virtual_) return s.virtual_now;
  if (s.paused) return s.paused_now;
  return real_now_at(s, std::chrono::steady_clock::now());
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
    advance_virtual(s, t);
    if (s.kind == TimeKind::virtual_) return;
  }
  for (;;) {
    run_due_real(s);
    if (clock_now(s) >= t) return;
    Nanos wake = std::min(t, scanout_time(s));
    if (s.interrupts && !s.events.empty()) wake = std::min(wake, first_event_time(s));
    if (s.sleep) {
      s.sleep(wake);
    } else {
      std::this_thread::sleep_until(clock_steady_at(s, wake));
    }
  }
}

void clock_switch_to_real(Machine::State& s) {
  if (s.kind == TimeKind::real) return;
  s.anchor = std::chrono::steady_clock::now();
  s.anchor_now = s.virtual_now;
  s.kind = TimeKind::real;
}

void clock_pause(Machine::State& s) {
  if (s.kind != TimeKind::real || s.paused) return;
  s.paused_now = clock_now(s);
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
    advance_virtual(s, s.virtual_now + kPortAccessCost);
  } else {
    run_due_real(s);
  }
}

void clock_run_due(Machine::State& s) {
  if (s.handler_depth > 0) return;
  if (s.kind == TimeKind::virtual_) {
    advance_virtual(s, s.virtual_now);
  } else {
    run_due_real(s);
  }
}

}  // namespace glimbor::pc
