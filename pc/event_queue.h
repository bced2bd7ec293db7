// The pending timer interrupts: a fixed handful of slots kept in running order (by time, then by
// registration), so that scheduling, cancelling and running an event never allocates.
#pragma once

#include <array>
#include <cstddef>
#include <functional>

#include "pc/pc.h"

namespace glimbor::pc {

class EventQueue {
 public:
  // The kit keeps at most five pending (capture, silent timer, three around each retrace).
  static constexpr std::size_t kCapacity = 16;

  // A queue already holding kCapacity events ends the process: that is a fault in the caller.
  void push(Nanos time, int id, std::function<void()> handler);
  // False when no pending event has this id (it has run or was cancelled).
  bool cancel(int id);
  bool empty() const { return count_ == 0; }
  Nanos first_time() const { return slots_[count_ - 1].time; }
  // Takes the first event out of the queue and hands over its handler.
  std::function<void()> pop_first();

 private:
  struct Event {
    Nanos time = 0;
    int id = 0;
    std::function<void()> handler;
  };
  // Latest first: the next event to run sits at the end.
  std::array<Event, kCapacity> slots_;
  std::size_t count_ = 0;
};

}  // namespace glimbor::pc
