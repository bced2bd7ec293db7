/*
 * Hands pictures from the show's thread, which calls receive, to a presenting thread that waits in
 * wait_newer and reads them through snapshot. receive copies the picture into a frame of its own,
 * stamps it with a steady-clock time and a brightness, and queues it. Beyond kKept, the oldest
 * frame moves to spare_ and is filled again once its last reader has let go. mutex_ guards both
 * lists and the flags; received_ and offset_ are used by the show's thread without it.
 */
#include "host/common/received_frames.h"

#include <cstring>

namespace glimbor::host {

namespace {
// A machine time that falls this far behind the steady clock starts a new reckoning.
constexpr pc::Nanos kResync = 2 * kContentPeriod;
// A picture's brightness is measured on every fourth pixel of every fourth row.
constexpr int kBrightnessStep = 4;

// Luma of 8-bit RGB, weights of 256 (BT.601).
int luma(int r, int g, int b) {
  return (77 * r + 150 * g + 29 * b) >> 8;
}

std::uint8_t brightness(const ReceivedFrame& f) {
  std::array<int, 256> colour_luma{};
  if (f.graphics) {
    for (std::size_t i = 0; i < colour_luma.size(); ++i) {
      const auto widen = [&](std::size_t c) {
        const int v = f.palette[3 * i + c];
        // Widens a 6-bit palette component to 8 bits by repeating its top two bits at the bottom:
        // 63 gives 252 | 3 = 255, and 0 stays 0.
        return (v << 2) | (v >> 4);
      };
      colour_luma[i] = luma(widen(0), widen(1), widen(2));
    }
  }
  long sum = 0;
  long count = 0;
  for (int y = 0; y < kFrameHeight; y += kBrightnessStep) {
    for (int x = 0; x < kFrameWidth; x += kBrightnessStep) {
      const std::size_t i = static_cast<std::size_t>(y * kFrameWidth + x);
      sum += f.graphics ? colour_luma[f.pixels[i]]
                        : luma(f.rgb[3 * i], f.rgb[3 * i + 1], f.rgb[3 * i + 2]);
      ++count;
    }
  }
  return static_cast<std::uint8_t>(sum / count);
}
}  // namespace

pc::Nanos steady_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ReceivedFrames::receive(const pc::Frame& f, std::shared_ptr<const OverlayLayer> overlay,
                             std::optional<pc::Nanos> starts_at) {
  // The field began a refresh before its frame arrives, and a little more when the show's
  // thread woke late.
  const pc::Nanos offset = steady_now() - kContentPeriod - f.time;
  std::shared_ptr<ReceivedFrame> r;
  {
    std::lock_guard lock(mutex_);
    for (auto& s : spare_) {
      // A count of 1 means only spare_ holds the frame. snapshot copies from frames_ alone, so no
      // reader can gain it while it is refilled.
      if (s.use_count() == 1) {
        r = std::move(s);
        s = std::move(spare_.back());
        spare_.pop_back();
        break;
      }
    }
  }
  if (r == nullptr) r = std::make_shared<ReceivedFrame>();
  if (starts_at) {
    offset_ = *starts_at - f.time;
  } else if (!offset_ || offset < *offset_ || offset > *offset_ + kResync) {
    offset_ = offset;
  }
  r->stamp = {received_++, f.time + *offset_};
  r->overlay = std::move(overlay);
  r->graphics = f.video_mode == pc::kModeGraphics320x200 && f.pixels != nullptr &&
                f.palette != nullptr && f.display_enabled;
  if (r->graphics) {
    std::memcpy(r->pixels.data(), f.pixels, kFramePixels);
    std::memcpy(r->palette.data(), f.palette, r->palette.size());
  } else {
    FrameRgb rgb;
    frame_to_rgb(f, rgb);
    r->rgb.assign(rgb.begin(), rgb.end());
  }
  r->stamp.brightness = brightness(*r);
  // The copying above runs without the lock, so a reader is held up only while pointers move
  // between the lists.
  std::lock_guard lock(mutex_);
  frames_.push_back(std::move(r));
  while (frames_.size() > kKept) {
    spare_.push_back(std::move(frames_.front()));
    frames_.pop_front();
  }
  if (waiting_) arrived_.notify_all();
}

void ReceivedFrames::finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  arrived_.notify_all();
  ended_.notify_all();
}

bool ReceivedFrames::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void ReceivedFrames::wait_newer(const FramePtr& after,
                                std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // A single flag serves one waiting thread: with two, the first to wake would clear it for the
  // other.
  waiting_ = true;
  arrived_.wait_until(lock, deadline, [&] {
    return finished_ || (!frames_.empty() &&
                         (after == nullptr || frames_.back()->stamp.number > after->stamp.number));
  });
  waiting_ = false;
}

void ReceivedFrames::sleep_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // Waits on its own condition, so arriving frames do not wake it.
  ended_.wait_until(lock, deadline, [&] { return finished_; });
}

std::vector<FramePtr> ReceivedFrames::snapshot() const {
  std::lock_guard lock(mutex_);
  return {frames_.begin(), frames_.end()};
}

}  // namespace glimbor::host
