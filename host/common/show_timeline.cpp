#include "host/common/show_timeline.h"

namespace glimbor::host {

// As a headless run's summary gives them (a test compares the two).
const ShowTimeline& show_timeline(bool silent) {
  static constexpr ShowTimeline kWithSound{{0, 1649, 4651, 8613, 10860, 10920, 13668}, 13728};
  static constexpr ShowTimeline kSilent{{0, 1650, 2652, 3974, 5609, 5669, 8229}, 8289};
  return silent ? kSilent : kWithSound;
}

}  // namespace glimbor::host
