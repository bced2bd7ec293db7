// The fixed queue of pending timer interrupts.
#include "pc/event_queue.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace glimbor::pc {

namespace {

// True when a runs after b.
bool later(Nanos a_time, int a_id, Nanos b_time, int b_id) {
  return a_time != b_time ? a_time > b_time : a_id > b_id;
}

}  // namespace

void EventQueue::push(Nanos time, int id, std::function<void()> handler) {
  if (count_ == kCapacity) {
    std::fprintf(stderr, "glimbor: more than %zu timer events pending\n", kCapacity);
    std::abort();
  }
  // Events that run earlier than the new one move up a slot.
  std::size_t at = count_;
  while (at > 0 && !later(slots_[at - 1].time, slots_[at - 1].id, time, id)) {
    slots_[at] = std::move(slots_[at - 1]);
    --at;
  }
  slots_[at] = {time, id, std::move(handler)};
  ++count_;
}

bool EventQueue::cancel(int id) {
  for (std::size_t i = 0; i < count_; ++i) {
    if (slots_[i].id != id) continue;
    for (std::size_t j = i; j + 1 < count_; ++j) slots_[j] = std::move(slots_[j + 1]);
    slots_[--count_].handler = nullptr;
    return true;
  }
  return false;
}

std::function<void()> EventQueue::pop_first() {
  Event& first = slots_[--count_];
  std::function<void()> handler = std::move(first.handler);
  first.handler = nullptr;
  return handler;
}

}  // namespace glimbor::pc
