// The display-synchronised timer: the frame period in interval-timer counts, and the callbacks
// around each vertical retrace, all from the scheduler's retrace times.
#include "kit/internal.h"

namespace glimbor::kit::detail {
namespace {

inline constexpr std::int64_t kTimerHz = 1'193'182;  // the PC's interval timer
inline constexpr Nanos kSecond = 1'000'000'000;
inline constexpr Nanos kPreRetraceLead = 300'000;  // the pre-retrace callback runs this early
inline constexpr Nanos kInRetraceDelay = 20'000;   // well inside the 63.6 us retrace

struct Sync {
  void (*pre)() = nullptr;
  void (*immediate)() = nullptr;
  void (*in_retrace)() = nullptr;
  int pre_event = -1;
  int start_event = -1;
  int inside_event = -1;
};

Sync& sync() {
  static Sync s;
  return s;
}

void schedule_retrace(Nanos retrace);

// Each retrace: the pre-retrace callback, then (at the retrace start) the immediate one and
// the next retrace's events, then the one inside the retrace.
void schedule_retrace(Nanos retrace) {
  Sync& s = sync();
  Scheduler* clock = scheduler();
  s.pre_event = -1;
  if (s.pre != nullptr) {
    s.pre_event = clock->at(retrace - kPreRetraceLead, [] {
      sync().pre_event = -1;
      sync().pre();
    });
  }
  s.start_event = clock->at(retrace, [retrace] {
    Sync& now = sync();
    now.start_event = -1;
    if (now.immediate != nullptr) now.immediate();
    if (now.in_retrace != nullptr) {
      now.inside_event = scheduler()->at(retrace + kInRetraceDelay, [] {
        sync().inside_event = -1;
        sync().in_retrace();
      });
    }
    schedule_retrace(scheduler()->next_retrace_start(retrace));
  });
}

}  // namespace

void cancel_retrace_events() {
  Sync& s = sync();
  for (int* id : {&s.pre_event, &s.start_event, &s.inside_event}) {
    if (*id >= 0) scheduler()->cancel(*id);
    *id = -1;
  }
}

}  // namespace glimbor::kit::detail

namespace glimbor {

int music_get_frame_period(std::uint16_t* period) {
  using namespace kit;
  Scheduler* clock = detail::scheduler();
  if (clock == nullptr) return static_cast<int>(KitError::not_configured);
  const Nanos first = clock->next_retrace_start(clock->now());
  const Nanos second = clock->next_retrace_start(first);
  const Nanos counts =
      ((second - first) * detail::kTimerHz + detail::kSecond / 2) / detail::kSecond;
  *period = static_cast<std::uint16_t>(counts);
  return 0;
}

// The period is what the original kit programmed its timer with; here the scheduler knows the
// retrace times themselves, which keeps the callbacks on the display's own beat.
int music_sync_to_retrace(std::uint16_t /*period*/, void (*pre_retrace)(), void (*immediate)(),
                          void (*in_retrace)()) {
  using namespace kit;
  if (!detail::device_open()) return static_cast<int>(KitError::not_initialised);
  detail::cancel_retrace_events();
  detail::Sync& s = detail::sync();
  s.pre = pre_retrace;
  s.immediate = immediate;
  s.in_retrace = in_retrace;
  if (pre_retrace == nullptr && immediate == nullptr && in_retrace == nullptr) return 0;
  Scheduler* clock = detail::scheduler();
  detail::schedule_retrace(clock->next_retrace_start(clock->now() + detail::kPreRetraceLead));
  return 0;
}

}  // namespace glimbor
