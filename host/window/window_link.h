// What passes between the show's thread and the window's: the frames to present, the window's
// events for the show, and the few things the show asks of the window (a title, hiding it).
// SDL is only ever called on the window's thread.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/common/received_frames.h"
#include "host/window/event_log.h"
#include "pc/pc.h"

namespace glimbor::host {

class Window;

class WindowLink {
 public:
  // Events go to log (an unopened log: none are kept).
  WindowLink(pc::Nanos shown_after, EventLog& log) : log_(log), shown_after_(shown_after) {}

  // --- The show's thread. ---
  // starts_at: as ReceivedFrames::receive takes it.
  void show(const pc::Frame& frame, std::shared_ptr<const OverlayLayer> overlay = nullptr,
            std::optional<pc::Nanos> starts_at = std::nullopt) {
    frames_.receive(frame, std::move(overlay), starts_at);
  }
  // Hands every event that has come to handler, in order.
  void events(const std::function<void(const SDL_Event&)>& handler);
  // Waits until an event comes, at most timeout.
  void wait_event(std::chrono::milliseconds timeout);
  void set_title(const std::string& title);
  void hide();
  // From a field's start to its picture on the display, as the window measures it.
  pc::Nanos shown_after() const { return shown_after_.load(std::memory_order_relaxed); }
  // From the start of a field (at that steady-clock time) to its picture on the display: where
  // the window presents at the display's refreshes, the refresh that takes it up, else
  // shown_after().
  pc::Nanos seen_after(pc::Nanos field_start) const;
  // The sound output's delay at the end of the show, and where the figure comes from.
  void set_sound_latency(pc::Nanos latency, const char* source) {
    sound_latency_ = latency;
    sound_source_ = source;
  }
  // How often the show's clock fell behind the wall clock and gave up a virtual run's time.
  void add_fell_behind(std::uint64_t times) { fell_behind_ += times; }
  std::uint64_t fell_behind() const { return fell_behind_; }
  // The pacing in use ("exact", "vsync", "blend"), set before the show starts.
  const char* pacing() const { return pacing_; }
  void set_pacing(const char* word) { pacing_ = word; }
  // The show is over: the window's loop ends.
  void finish() { frames_.finish(); }
  // An event, logged once the next frame handed over (or a later one) has been presented.
  void announce(std::string event);
  // An event about the frame handed over last, logged once it (or a later one) is presented.
  void announce_shown(std::string event);
  // An event logged at the window's next turn.
  void announce_now(std::string event);

  // --- The window's thread. ---
  ReceivedFrames& frames() { return frames_; }
  void post(const SDL_Event& e);
  // Carries out what the show asked of the window since the last call, and logs the events
  // whose pictures have been presented.
  void apply(Window& window);
  // Frame number (as received) has been presented.
  void presented(std::uint64_t number);
  void set_shown_after(pc::Nanos delay) { shown_after_.store(delay, std::memory_order_relaxed); }
  // Presents go at the display's refreshes: one of them (steady-clock time) and their period; a
  // field is taken up by the first refresh lead or more after its start, and seen delay after
  // that refresh.
  void set_refreshes(pc::Nanos one, pc::Nanos period, pc::Nanos lead, pc::Nanos delay) {
    refresh_one_.store(one, std::memory_order_relaxed);
    refresh_period_.store(period, std::memory_order_relaxed);
    refresh_lead_.store(lead, std::memory_order_relaxed);
    refresh_delay_.store(delay, std::memory_order_relaxed);
  }
  pc::Nanos sound_latency() const { return sound_latency_; }
  const char* sound_source() const { return sound_source_; }

 private:
  ReceivedFrames frames_;
  std::mutex mutex_;
  std::condition_variable came_;
  std::deque<SDL_Event> events_;
  std::optional<std::string> title_;
  bool hide_ = false;
  void log_due();  // with mutex_ held
  EventLog& log_;
  // Events waiting for the frame of that number (as received) to be presented; none: at once.
  std::vector<std::pair<std::optional<std::uint64_t>, std::string>> events_due_;
  std::optional<std::uint64_t> presented_;
  std::atomic<pc::Nanos> shown_after_;
  std::atomic<pc::Nanos> refresh_one_{0};
  std::atomic<pc::Nanos> refresh_period_{0};  // 0: presents go when each frame is due
  std::atomic<pc::Nanos> refresh_lead_{0};
  std::atomic<pc::Nanos> refresh_delay_{0};
  std::atomic<pc::Nanos> sound_latency_{0};
  std::atomic<const char*> sound_source_{"no sound output"};
  const char* pacing_ = "";
  std::atomic<std::uint64_t> fell_behind_{0};
};

}  // namespace glimbor::host
