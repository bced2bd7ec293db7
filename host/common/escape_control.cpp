// When the host holds Escape down: the user closes the window, a stop signal arrives, or a
// frame or time limit given on the command line is reached.
#include <csignal>

#include "host/common/escape_control.h"

namespace glimbor::host {

namespace {
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int signal) {
  if (stop_signal == 0) stop_signal = signal;
}

}  // namespace

void install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // SIGHUP: the terminal closed, an end as for SIGTERM. A signal ignored from the start stays
  // ignored: nohup's SIGHUP, and SIGINT in a job a script started in the background.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool stop_requested() {
  return stop_signal != 0;
}

int stop_signal_number() {
  return stop_signal;
}

const char* stop_signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

std::optional<pc::Nanos> hold_time(std::optional<double> max_seconds,
                                   const std::optional<ShowPoint>& until) {
  std::optional<pc::Nanos> t;
  if (max_seconds) t = static_cast<pc::Nanos>(*max_seconds * 1e9);
  if (until && !until->step && (!t || until->time < *t)) t = until->time;
  return t;
}

EscapeControl::EscapeControl(std::function<void(std::uint8_t)> key_event,
                             std::optional<std::uint64_t> escape_at,
                             std::optional<pc::Nanos> max_time)
    : key_event_(std::move(key_event)), escape_at_(escape_at), max_time_(max_time) {}

void EscapeControl::escape_pressed(pc::Nanos wall) {
  if (!down_since_) down_since_ = wall;
}

void EscapeControl::escape_released(pc::Nanos wall) {
  if (!down_since_) return;
  const bool short_press = wall - *down_since_ < kTapLimit;
  down_since_.reset();
  if (short_press) {
    tap();
  } else if (!held_) {
    hold();  // no frame came to see it go past the limit
    held_by_key_ = true;
  }
}

void EscapeControl::tap() {
  if (held_ || tapped_) return;
  key_event_(pc::kScanEscape);
  tapped_ = true;
}

void EscapeControl::scene_ended() {
  if (!tapped_ || held_) return;
  key_event_(pc::kScanEscape | pc::kScanRelease);
  tapped_ = false;
}

void EscapeControl::hold() {
  if (held_) return;
  if (!tapped_) key_event_(pc::kScanEscape);
  held_ = true;
}

void EscapeControl::at_frame(const pc::Frame& frame, pc::Nanos wall) {
  if (held_) return;
  if (down_since_ && wall - *down_since_ >= kTapLimit) {
    hold();
    held_by_key_ = true;
  } else if (stop_requested() || (escape_at_ && frame.number >= *escape_at_) ||
             (max_time_ && frame.time >= *max_time_)) {
    hold();
  }
}

}  // namespace glimbor::host
