// The fixed queue of timer events against an ordered map, over random pushes, cancels and runs.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "pc/event_queue.h"

namespace glimbor::pc {
namespace {

// Ids rise with each push and are never reused, so the map's (time, id) key sorts by time and then
// by registration. The fixed seed makes a failing run repeat exactly.
TEST(EventQueue, RunsByTimeThenRegistrationLikeAnOrderedMap) {
  std::mt19937 rng(16);
  EventQueue queue;
  std::map<std::pair<Nanos, int>, int> model;  // (time, id) -> id
  int next_id = 1;
  int ran = -1;
  for (int step = 0; step < 20000; ++step) {
    const auto choice = static_cast<unsigned>(rng() % 3);
    // With the model full, a push turn falls through to the last branch and pops instead, so the
    // loop never exceeds kCapacity.
    if (choice == 0 && model.size() < EventQueue::kCapacity) {
      // Few distinct times, so that ties are common.
      const Nanos t = rng() % 8;
      const int id = next_id++;
      queue.push(t, id, [&ran, id] { ran = id; });
      model.emplace(std::make_pair(t, id), id);
    } else if (choice == 1 && next_id > 1) {
      // Draws from every id issued so far, including those already run or cancelled; for these,
      // cancel must return false.
      const int id = 1 + static_cast<int>(rng() % static_cast<unsigned>(next_id - 1));
      bool pending = false;
      for (auto it = model.begin(); it != model.end(); ++it) {
        if (it->second != id) continue;
        model.erase(it);
        pending = true;
        break;
      }
      ASSERT_EQ(queue.cancel(id), pending) << id;
    } else if (!model.empty()) {
      ASSERT_EQ(queue.first_time(), model.begin()->first.first);
      queue.pop_first()();
      ASSERT_EQ(ran, model.begin()->second);
      model.erase(model.begin());
    }
    ASSERT_EQ(queue.empty(), model.empty());
  }
}

TEST(EventQueueDeath, OneMoreThanItsCapacityEndsTheProcess) {
  EventQueue queue;
  for (std::size_t i = 0; i < EventQueue::kCapacity; ++i) {
    queue.push(static_cast<Nanos>(i), static_cast<int>(i), [] {});
  }
  // The push runs in a child process, and the text is matched against what that process prints to
  // its error output.
  EXPECT_DEATH(queue.push(0, 99, [] {}), "timer events pending");
}

}  // namespace
}  // namespace glimbor::pc
