/*
 * Carries requests and events between the show's thread and the window's under one mutex. The
 * window's thread posts SDL events, which the show takes in batches; the show leaves a title, a
 * hide request and log entries, which the window's thread picks up in apply. Log entries wait in
 * one queue until presented reports their frame. The refresh timing travels in atomics instead, so
 * seen_after takes no lock.
 */
#include "host/window/window_link.h"

#include "host/window/window.h"

namespace glimbor::host {

void WindowLink::events(const std::function<void(const SDL_Event&)>& handler) {
  std::deque<SDL_Event> come;
  {
    std::lock_guard lock(mutex_);
    // The queue is emptied under the lock but handled outside it, so a handler may call set_title
    // or hide, which lock the same mutex.
    come.swap(events_);
  }
  for (const SDL_Event& e : come) handler(e);
}

void WindowLink::wait_event(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The condition returns at once if an event is already queued, and sleeps on after a spurious
  // wakeup.
  came_.wait_for(lock, timeout, [this] { return !events_.empty(); });
}

void WindowLink::set_title(const std::string& title) {
  std::lock_guard lock(mutex_);
  title_ = title;
}

void WindowLink::hide() {
  std::lock_guard lock(mutex_);
  hide_ = true;
}

void WindowLink::announce(std::string event) {
  if (!log_.is_open()) return;
  std::lock_guard lock(mutex_);
  events_due_.emplace_back(frames_.received(), std::move(event));
}

void WindowLink::announce_shown(std::string event) {
  if (!log_.is_open()) return;
  const std::uint64_t received = frames_.received();
  std::lock_guard lock(mutex_);
  // With no frame received yet there is nothing to wait for, and received - 1 would wrap around.
  events_due_.emplace_back(received > 0 ? std::optional(received - 1) : std::nullopt,
                           std::move(event));
}

void WindowLink::announce_now(std::string event) {
  if (!log_.is_open()) return;
  std::lock_guard lock(mutex_);
  events_due_.emplace_back(std::nullopt, std::move(event));
}

pc::Nanos WindowLink::seen_after(pc::Nanos field_start) const {
  const pc::Nanos period = refresh_period_.load(std::memory_order_relaxed);
  if (period <= 0) return shown_after();
  const pc::Nanos earliest = field_start + refresh_lead_.load(std::memory_order_relaxed);
  const pc::Nanos one = refresh_one_.load(std::memory_order_relaxed);
  // The first refresh at or after earliest, whichever side of the known one it falls.
  const pc::Nanos from_one = earliest - one;
  // Division rounded up on both sides of zero. With a period of 10, from_one = 25 gives 34 / 10 =
  // 3, and from_one = -25 gives -(25 / 10) = -2, the refresh at -20.
  const pc::Nanos k = from_one >= 0 ? (from_one + period - 1) / period : -(-from_one / period);
  return one + k * period + refresh_delay_.load(std::memory_order_relaxed) - field_start;
}

void WindowLink::presented(std::uint64_t number) {
  std::lock_guard lock(mutex_);
  // Only ever raised, so a frame reported late cannot hold back events already due.
  if (!presented_ || number > *presented_) presented_ = number;
  log_due();
}

// In order: an event waits for the ones before it.
void WindowLink::log_due() {
  std::size_t due = 0;
  for (; due < events_due_.size(); ++due) {
    const auto& frame = events_due_[due].first;
    if (frame && !(presented_ && *frame <= *presented_)) break;
    log_.write(events_due_[due].second);
  }
  events_due_.erase(events_due_.begin(), events_due_.begin() + static_cast<std::ptrdiff_t>(due));
}

void WindowLink::post(const SDL_Event& e) {
  std::lock_guard lock(mutex_);
  events_.push_back(e);
  came_.notify_all();
}

void WindowLink::apply(Window& window) {
  std::optional<std::string> title;
  bool hide = false;
  {
    std::lock_guard lock(mutex_);
    title.swap(title_);
    // Requests are taken under the lock and carried out after it, so that slow window calls do not
    // block the show's thread.
    hide = hide_;
    hide_ = false;
    log_due();
  }
  if (title) window.set_title(title->c_str());
  if (hide) window.hide();
}

}  // namespace glimbor::host
