// When the picture drawn now is seen. A scene reads the music information once a frame, draws,
// waits for one or two retraces and copies the picture to the screen, where the monitor shows
// it from the next field on. The retraces between reads tell how many there are.
#include <algorithm>
#include <array>

#include "kit/internal.h"

namespace glimbor::kit::detail {
namespace {

constexpr std::int64_t kMaxFrameRefreshes = 4;

struct Reads {
  bool any = false;
  Nanos last = 0;
  // Retraces between the latest reads, newest first. A frame that waited longer once (a flash,
  // a scene's set-up) does not count: the shorter of the two is the frame's period.
  std::array<std::int64_t, 2> periods{1, 1};
};

Reads& reads() {
  static Reads r;
  return r;
}

}  // namespace

void reset_picture_timing() {
  reads() = Reads{};
}

Nanos picture_seen_at(Nanos now, const std::function<Nanos(Nanos)>& seen_at, bool halfway) {
  Reads& r = reads();
  const Scheduler& clock = *scheduler();
  if (r.any) {
    std::int64_t retraces = 0;
    for (Nanos t = clock.next_retrace_start(r.last); t <= now && retraces <= kMaxFrameRefreshes;
         t = clock.next_retrace_start(t)) {
      ++retraces;
    }
    // Reads within one refresh (a scene's end and the next one's start) are one frame's.
    if (retraces > 0) r.periods = {retraces, r.periods[0]};
  }
  r.any = true;
  r.last = now;
  const std::int64_t period =
      std::clamp<std::int64_t>(std::min(r.periods[0], r.periods[1]), 1, kMaxFrameRefreshes);
  // The picture goes to the screen just after the period-th retrace from now.
  Nanos retrace = clock.next_retrace_start(now);
  for (std::int64_t i = 1; i < period; ++i) retrace = clock.next_retrace_start(retrace);
  if (!halfway) return seen_at(retrace);
  // It stays up until the frame after it goes to the screen, period retraces on.
  Nanos replaced = retrace;
  for (std::int64_t i = 0; i < period; ++i) replaced = clock.next_retrace_start(replaced);
  return (seen_at(retrace) + seen_at(replaced)) / 2;
}

}  // namespace glimbor::kit::detail
