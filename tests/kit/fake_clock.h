// A virtual clock for the kit's tests: the PC's timer interrupt as a queue of events run in
// time order, and the mode-0x13 retrace times.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "kit/kit.h"

namespace glimbor::testing {

class FakeClock final : public kit::Scheduler {
 public:
  static constexpr kit::Nanos kRefreshDots = 800 * 449;
  static constexpr kit::Nanos kDotClockHz = 25'175'000;

  kit::Nanos now() const override { return now_; }
  // A real-time clock's pace, this far past its time (the machine working between waits).
  kit::Nanos paced_now() const override { return now_ + behind; }
  kit::Nanos behind = 0;
  int at(kit::Nanos t, std::function<void()> handler) override {
    const int id = next_id_++;
    events_.emplace(std::make_pair(t, id), std::move(handler));
    return id;
  }
  void cancel(int id) override {
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (it->first.second == id) {
        events_.erase(it);
        return;
      }
    }
  }
  kit::Nanos next_retrace_start(kit::Nanos after) const override {
    kit::Nanos k = after < 0 ? 0 : after * kDotClockHz / (kRefreshDots * 1'000'000'000);
    while (retrace_start(k) <= after) ++k;
    return retrace_start(k);
  }
  bool is_virtual() const override { return true; }

  static kit::Nanos retrace_start(kit::Nanos k) {
    return k * kRefreshDots * 1'000'000'000 / kDotClockHz;
  }
  // Runs every event due up to t, in time order, and stops the clock at t. Each handler sees
  // the clock handler_lateness past its due time (but not past t), as in real time, where an
  // interrupt runs at the main flow's next machine access.
  void run_until(kit::Nanos t) {
    while (!events_.empty() && events_.begin()->first.first <= t) {
      auto it = events_.begin();
      now_ = std::max(now_, std::min(t, it->first.first + handler_lateness));
      auto handler = std::move(it->second);
      events_.erase(it);
      handler();
    }
    now_ = t;
  }
  std::size_t pending_events() const { return events_.size(); }

  kit::Nanos handler_lateness = 0;

 private:
  kit::Nanos now_ = 0;
  int next_id_ = 0;
  std::map<std::pair<kit::Nanos, int>, std::function<void()>> events_;
};

}  // namespace glimbor::testing
