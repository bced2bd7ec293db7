// Placing a clip's pictures on its format's grid of delays.
#include "host/record/clip_timer.h"

#include <algorithm>

#include "pc/pc.h"

namespace glimbor::host {

std::int64_t clip_time(std::int64_t refresh, int units_per_second) {
  // round(refresh * dots * units / clock), in integers: exact for any length.
  const std::int64_t scaled = refresh * pc::kDotsPerRefresh * units_per_second;
  return (2 * scaled + pc::kDotClockHz) / (2 * pc::kDotClockHz);
}

std::vector<std::int64_t> ClipTimer::write_pending(std::int64_t until) {
  // A delay too long for one frame: the picture again, in equal parts.
  const std::int64_t length = until - pending_start_;
  const std::int64_t parts =
      std::max<std::int64_t>((length + grid_.max_delay - 1) / grid_.max_delay, 1);
  std::vector<std::int64_t> times;
  for (std::int64_t i = 0; i < parts; ++i) times.push_back(pending_start_ + length * i / parts);
  written_ = true;
  last_written_ = times.back();
  return times;
}

std::vector<std::int64_t> ClipTimer::change(std::int64_t refresh) {
  const std::int64_t t = clip_time(refresh, grid_.units_per_second);
  std::vector<std::int64_t> times;
  if (!pending_) {
    pending_ = true;
    pending_start_ = t;
  } else if (t - pending_start_ >= grid_.min_delay) {
    times = write_pending(t);
    pending_start_ = t;
  } else if (written_) {
    // Too brief: the picture written before shows on until the new one.
    pending_start_ = t;
  }
  // Else the clip's first picture is too brief: the new one opens the clip in its place.
  return times;
}

ClipTimer::Ending ClipTimer::end(std::int64_t refresh) {
  Ending ending;
  if (!pending_) return ending;
  const std::int64_t t = clip_time(refresh, grid_.units_per_second);
  if (t - pending_start_ >= grid_.min_delay || !written_) {
    // A clip of one brief picture still shows it for as long as players honour.
    const std::int64_t until = std::max(t, pending_start_ + grid_.min_delay);
    ending.times = write_pending(until);
    ending.last_delay = until - last_written_;
  } else {
    ending.last_delay = t - last_written_;
  }
  pending_ = false;
  return ending;
}

}  // namespace glimbor::host
