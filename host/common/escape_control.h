// Ending the show: when the host holds Escape down.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "pc/pc.h"

namespace glimbor::host {

// Ctrl+C, SIGTERM and SIGHUP set a flag that the display callback reads.
void install_stop_signals();
bool stop_requested();

// Feeds the keyboard port. Once Escape is held (window closed, a stop signal, a frame or time
// limit) it stays down: later key events are dropped so the show ends through its own checks.
class EscapeControl {
 public:
  EscapeControl(std::function<void(std::uint8_t scancode)> key_event,
                std::optional<std::uint64_t> escape_at, std::optional<double> max_seconds);
  // A key event from the user. Events come once a frame; a release that comes in the same
  // frame as its press waits for the next, so that the port shows a short tap for a frame.
  void key(std::uint8_t scancode);
  // At the start of every presented frame, before its key events.
  void new_frame();
  void hold();
  // At every presented frame: holds Escape once a limit or a stop signal is reached.
  void at_frame(const pc::Frame& frame);
  bool held() const { return held_; }

 private:
  std::function<void(std::uint8_t)> key_event_;
  std::optional<std::uint64_t> escape_at_;
  std::optional<pc::Nanos> max_time_;
  bool held_ = false;
  std::uint8_t pressed_ = 0;  // the key pressed in this frame
  std::uint8_t waiting_release_ = 0;
};

}  // namespace glimbor::host
