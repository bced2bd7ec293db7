// When the host holds Escape down: the user closes the window, a stop signal arrives, or a
// frame or time limit given on the command line is reached.
#include <csignal>

#include "host/common/escape_control.h"

namespace glimbor::host {

namespace {
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int) {
  stop_signal = 1;
}

constexpr double kNanosPerSecond = 1e9;
}  // namespace

void install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal closed: end as for SIGTERM
}

bool stop_requested() {
  return stop_signal != 0;
}

EscapeControl::EscapeControl(std::function<void(std::uint8_t)> key_event,
                             std::optional<std::uint64_t> escape_at,
                             std::optional<double> max_seconds)
    : key_event_(std::move(key_event)), escape_at_(escape_at) {
  if (max_seconds) max_time_ = static_cast<pc::Nanos>(*max_seconds * kNanosPerSecond);
}

void EscapeControl::key(std::uint8_t scancode) {
  if (held_) return;
  if (waiting_release_ != 0 && (scancode | pc::kScanRelease) != waiting_release_) {
    key_event_(waiting_release_);  // another key comes after it
    waiting_release_ = 0;
  }
  if ((scancode & pc::kScanRelease) == 0) {
    pressed_ = scancode;
    if (waiting_release_ == (scancode | pc::kScanRelease)) waiting_release_ = 0;
  } else if (pressed_ != 0 && scancode == (pressed_ | pc::kScanRelease)) {
    waiting_release_ = scancode;
    return;
  }
  key_event_(scancode);
}

void EscapeControl::new_frame() {
  pressed_ = 0;
  const std::uint8_t release = waiting_release_;
  waiting_release_ = 0;
  if (release != 0 && !held_) key_event_(release);
}

void EscapeControl::hold() {
  if (held_) return;
  key_event_(pc::kScanEscape);
  held_ = true;
}

void EscapeControl::at_frame(const pc::Frame& frame) {
  if (held_) return;
  if (stop_requested() || (escape_at_ && frame.number >= *escape_at_) ||
      (max_time_ && frame.time >= *max_time_)) {
    hold();
  }
}

}  // namespace glimbor::host
