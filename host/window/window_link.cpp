#include "host/window/window_link.h"

#include "host/window/window.h"

namespace glimbor::host {

void WindowLink::events(const std::function<void(const SDL_Event&)>& handler) {
  std::deque<SDL_Event> come;
  {
    std::lock_guard lock(mutex_);
    come.swap(events_);
  }
  for (const SDL_Event& e : come) handler(e);
}

void WindowLink::wait_event(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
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
    hide = hide_;
    hide_ = false;
  }
  if (title) window.set_title(title->c_str());
  if (hide) window.hide();
}

}  // namespace glimbor::host
