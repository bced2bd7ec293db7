// What the scenes' frame loops share: the Escape check before a frame and the remembered order
// position that raises a scene's stage.
#pragma once

#include <cstdint>

#include "hal/hal.h"
#include "kit/kit.h"
#include "pc/pc.h"

namespace glimbor::scene_loop {

inline constexpr std::uint16_t kFrameBytes = 64000;
// A whole-buffer clear: the frame and the rest of the off-screen buffer.
inline constexpr std::uint16_t kBufferClearBytes = 65531;

// The keyboard controller's data port holds Escape's press code while the key is down.
inline bool escape_down() {
  return read_port(pc::kPortKeyboardData) == pc::kScanEscape;
}

inline const MusicInfo& music_information() {
  MusicInfo* info = nullptr;
  music_get_information(&info);
  return *info;
}

// The order position last seen, kept in eight bits; unset at the start so the first frame of a
// scene always counts as a change.
class PositionWatch {
 public:
  bool changed(std::uint16_t position) {
    if (set_ && remembered_ == position) return false;
    remembered_ = static_cast<std::uint8_t>(position);
    set_ = true;
    return true;
  }

 private:
  std::uint8_t remembered_ = 0;
  bool set_ = false;
};

// Truncation toward zero of a real screen coordinate.
inline std::int16_t to_coordinate(double v) {
  return static_cast<std::int16_t>(v);
}

}  // namespace glimbor::scene_loop
