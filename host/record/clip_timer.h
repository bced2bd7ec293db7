// Where a clip's pictures fall on its format's time grid: each at its show time rounded to the
// grid, so that nothing drifts, and none written for less time than players show it.
#pragma once

#include <cstdint>
#include <vector>

namespace glimbor::host {

struct ClipGrid {
  int units_per_second;    // the format's unit of delay (GIF: 100; APNG: players count in ms)
  std::int64_t min_delay;  // the shortest delay players honour (Chromium: more than 10 ms)
  std::int64_t max_delay;  // the longest one frame's delay holds (16 bits)
};

// GIF delays are centiseconds; Chromium (as Firefox) shows 0 and 1 cs as 10 cs.
inline constexpr ClipGrid kGifGrid{100, 2, 0xFFFF};
// APNG delays are a 16-bit fraction, which Chromium turns into whole milliseconds (truncating)
// and shows 10 ms or less as 100 ms: milliseconds keep it exact there and drift nowhere.
inline constexpr ClipGrid kApngGrid{1000, 11, 0xFFFF};

// The start of refresh k of the clip on the grid: k refresh periods, rounded to a unit.
std::int64_t clip_time(std::int64_t refresh, int units_per_second);

// Decides, picture by picture, which pictures a clip writes and when.
class ClipTimer {
 public:
  explicit ClipTimer(const ClipGrid& grid) : grid_(grid) {}

  // A new picture starts at this refresh (the first at 0, then increasing). Returns the times
  // at which the picture before it (the pending one) is written: none when it would be shown
  // for less than the grid's shortest delay (it is dropped: the picture written before it, or
  // at the clip's start this new one, takes its time), several where its delay is too long for
  // one frame. The new picture is then the pending one.
  std::vector<std::int64_t> change(std::int64_t refresh);

  struct Ending {
    std::vector<std::int64_t> times;  // where the pending picture is written, as change()
    std::int64_t last_delay = 0;      // the delay of the last frame written
  };
  // The clip ends at this refresh.
  Ending end(std::int64_t refresh);

 private:
  // The pending picture's times up to until, each delay within the grid's longest.
  std::vector<std::int64_t> write_pending(std::int64_t until);

  ClipGrid grid_;
  bool pending_ = false;
  std::int64_t pending_start_ = 0;
  bool written_ = false;
  std::int64_t last_written_ = 0;
};

}  // namespace glimbor::host
