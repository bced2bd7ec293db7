// The frames the emulated monitor hands to the window, from the show's thread to the one that
// presents them: the newest few, each with its field's time.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "host/common/frame_rgb.h"
#include "host/common/pacing.h"
#include "pc/pc.h"

namespace glimbor::host {

struct OverlayLayer;

// The steady clock, in the stamps' nanoseconds.
pc::Nanos steady_now();

struct ReceivedFrame {
  // Numbered in the order received, timed on the steady clock: the moment its field started.
  FrameStamp stamp;
  bool graphics = false;  // indices and palette; otherwise the picture in rgb
  std::array<std::uint8_t, kFramePixels> pixels{};
  std::array<std::uint8_t, 768> palette{};
  std::vector<std::uint8_t> rgb;  // kFrameRgbBytes, for text mode and a blanked screen
  // Drawn over the picture once it is shown (an on-screen display); null: nothing.
  std::shared_ptr<const OverlayLayer> overlay;
};
using FramePtr = std::shared_ptr<const ReceivedFrame>;

class ReceivedFrames {
 public:
  // Enough for a blend one frame back with a frame or two of slack.
  static constexpr std::size_t kKept = 6;

  // The show's thread: a frame once its field has been drawn (or a picture of the window's own,
  // whose time is 0). starts_at: the steady-clock time of the field's start, where the show's
  // clock tells it (a clock that holds or changes its rate); otherwise reckoned from when the
  // frames arrive.
  void receive(const pc::Frame& frame, std::shared_ptr<const OverlayLayer> overlay = nullptr,
               std::optional<pc::Nanos> starts_at = std::nullopt);
  // The show has ended: waits end at once.
  void finish();
  bool finished() const;
  // The show's thread: the number the next frame received will get.
  std::uint64_t received() const { return received_; }

  // The presenting thread: waits until a frame newer than after (any frame, if none was
  // seen) arrives, the show ends or the deadline passes.
  void wait_newer(const FramePtr& after, std::chrono::steady_clock::time_point deadline);
  // Sleeps until the deadline, or until the show ends.
  void sleep_until(std::chrono::steady_clock::time_point deadline);
  // The frames kept, oldest first.
  std::vector<FramePtr> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;  // told only while someone waits for a frame
  std::condition_variable ended_;
  bool waiting_ = false;
  std::deque<std::shared_ptr<ReceivedFrame>> frames_;  // newest last
  std::vector<std::shared_ptr<ReceivedFrame>> spare_;  // storage to reuse once let go of
  bool finished_ = false;
  std::uint64_t received_ = 0;
  // The steady clock's time of the machine's time 0: the least estimate since the machine's time
  // last fell behind (a new run of the show, a pause).
  std::optional<pc::Nanos> offset_;
};

}  // namespace glimbor::host
