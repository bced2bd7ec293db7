// Frame pacing: which of the show's 70.086 Hz frames a display shows at each of its own
// refreshes. Pure logic on times; the window feeds it and presents what it picks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/common/options.h"
#include "pc/pc.h"

namespace glimbor::host {

struct PacingChoice {
  Pacing pacing = Pacing::vsync;
  std::string reason;  // one line for the user
};

// A display refresh within this much of a whole multiple of the show's rate counts as one.
inline constexpr double kMultipleTolerance = 0.005;

// What automatic pacing picks for a display of refresh_hz (0: unknown); variable: the display
// adapts its refresh to the presents; mode_70: a 70 Hz mode is in use (fullscreen).
PacingChoice choose_pacing(Pacing requested, double refresh_hz, bool variable, bool mode_70);

// A frame received from the emulated monitor: time is when its field starts to be seen;
// brightness its picture's mean, 0-255, from a sparse grid of its pixels.
struct FrameStamp {
  std::uint64_t number = 0;
  pc::Nanos time = 0;
  std::uint8_t brightness = 0;
};

// A frame this much brighter or darker than both its neighbours is a flash.
inline constexpr int kFlashStep = 32;

// One present: frame first, mixed with second by weight (of 256) when blending.
struct Present {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::uint32_t weight = 0;
  bool operator==(const Present&) const = default;
};
inline constexpr std::uint32_t kBlendOne = 256;

// The show's refresh period.
inline constexpr pc::Nanos kContentPeriod = pc::retrace_start(1);

class Pacer {
 public:
  // margin: how long after a field has been drawn its frame is surely in the window's hands.
  Pacer(Pacing pacing, pc::Nanos margin);
  Pacing pacing() const { return pacing_; }

  // The content time that a present at display time t shows: a frame is there to be shown
  // from the end of its field plus the margin; blending looks one frame further back, so that
  // the later of its two frames is there too.
  pc::Nanos content_time(pc::Nanos t) const;

  // At a display refresh (or, exact, at any wake-up) at time t, with the frames received so
  // far (ascending numbers, newest last): what to present, or nothing to keep the picture.
  std::optional<Present> at(pc::Nanos t, std::span<const FrameStamp> frames);

  // exact: the moment the frame after the last one presented is due (none: none received).
  std::optional<pc::Nanos> next_due(std::span<const FrameStamp> frames) const;

  std::uint64_t shown() const { return shown_; }        // frames presented (or blended in)
  std::uint64_t dropped() const { return dropped_; }    // frames passed over
  std::uint64_t repeated() const { return repeated_; }  // refreshes that kept the picture
  std::uint64_t blended() const { return blended_; }    // presents that mixed two frames

 private:
  void count_shown(std::uint64_t newest);

  Pacing pacing_;
  pc::Nanos margin_;
  bool any_ = false;
  std::uint64_t last_ = 0;  // the newest frame shown so far
  Present current_{};
  std::uint64_t shown_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t repeated_ = 0;
  std::uint64_t blended_ = 0;
};

}  // namespace glimbor::host
