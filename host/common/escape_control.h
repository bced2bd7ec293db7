// Ending the show: when the host holds Escape down.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "host/common/show_point.h"
#include "pc/pc.h"

namespace glimbor::host {

// Ctrl+C, SIGTERM and SIGHUP set a flag that the display callback reads.
void install_stop_signals();
bool stop_requested();
// The first stop signal that came (0: none), and its name ("SIGTERM").
int stop_signal_number();
const char* stop_signal_name(int signal);

// The show time from which Escape is held: --max-seconds or a --until time, the earlier.
std::optional<pc::Nanos> hold_time(std::optional<double> max_seconds,
                                   const std::optional<ShowPoint>& until);

// Feeds the keyboard port with Escape, deciding what a press means before the port sees it.
// A tap (up again within kTapLimit) ends the current scene only: its press reaches the port
// when the key comes up and is taken back when the scene ends, before the driver's check for
// the next scene. Held for kTapLimit, Escape goes down and stays down to the end (as when the
// window closes, a stop signal comes, or a frame or time limit is reached), so the show skips
// the rest and ends through its own checks.
class EscapeControl {
 public:
  static constexpr pc::Nanos kTapLimit = 250'000'000;

  EscapeControl(std::function<void(std::uint8_t scancode)> key_event,
                std::optional<std::uint64_t> escape_at, std::optional<pc::Nanos> max_time);
  // The user's Escape key, with the wall-clock time of the event.
  void escape_pressed(pc::Nanos wall);
  void escape_released(pc::Nanos wall);
  // Ends the current scene as a tap does (Page Down, N).
  void tap();
  // From the scene observer, when a scene has returned.
  void scene_ended();
  void hold();
  // At every presented frame: holds Escape once a limit or a stop signal is reached, or once
  // the key has been down for kTapLimit.
  void at_frame(const pc::Frame& frame, pc::Nanos wall = 0);
  bool held() const { return held_; }
  bool tapped() const { return tapped_; }
  // Held because the user kept the key down (not for a limit, a signal or a closed window).
  bool held_by_key() const { return held_by_key_; }

 private:
  std::function<void(std::uint8_t)> key_event_;
  std::optional<std::uint64_t> escape_at_;
  std::optional<pc::Nanos> max_time_;
  bool held_ = false;
  bool held_by_key_ = false;
  bool tapped_ = false;                  // the port shows a tap's press until the scene ends
  std::optional<pc::Nanos> down_since_;  // the user's key, not yet passed on
};

}  // namespace glimbor::host
