// Holding back the end of a capture so that it can fade out.
#include "host/common/fade_tail.h"

namespace glimbor::host {

namespace {
constexpr int kMillisecondsPerSecond = 1000;
constexpr std::size_t kChannels = 2;
}  // namespace

void fade_out(std::span<std::int16_t> stereo) {
  const auto n = static_cast<std::int32_t>(stereo.size() / kChannels);
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < kChannels; ++c) {
      std::int16_t& s = stereo[static_cast<std::size_t>(i) * kChannels + c];
      // Multiplying in 32 bits before dividing keeps the precision: with n = 4, a run of samples
      // at 1000 becomes 750, 500, 250, 0.
      s = static_cast<std::int16_t>(std::int32_t{s} * (n - 1 - i) / n);
    }
  }
}

void fade_in(std::span<std::int16_t> stereo, std::size_t first, std::size_t n) {
  const std::size_t frames = stereo.size() / kChannels;
  // Frames at or past n keep their full level, so a rise can span several blocks: with n = 4 and
  // first = 2, two frames get 2/4 and 3/4 and the rest stay untouched.
  for (std::size_t i = 0; i < frames && first + i < n; ++i) {
    const auto level = static_cast<std::int32_t>(first + i);
    for (std::size_t c = 0; c < kChannels; ++c) {
      std::int16_t& s = stereo[i * kChannels + c];
      s = static_cast<std::int16_t>(std::int32_t{s} * level / static_cast<std::int32_t>(n));
    }
  }
}

FadeTail::FadeTail(int rate, Sink sink)
    : held_samples_(static_cast<std::size_t>(rate * kFadeMilliseconds / kMillisecondsPerSecond) *
                    kChannels),
      sink_(std::move(sink)) {
  // A short push adds fewer than held_samples_ to at most that many, so twice the size avoids
  // reallocation. The size counts single samples, not frames: a rate of 44100 gives 441 frames,
  // 882 samples.
  held_.reserve(2 * held_samples_);
}

void FadeTail::push(std::span<const std::int16_t> stereo) {
  if (stereo.size() >= held_samples_) {
    // The older samples must leave before the start of this block, or the sink would get them out
    // of order.
    if (!held_.empty()) sink_(held_);
    const std::size_t pass = stereo.size() - held_samples_;
    if (pass > 0) sink_(stereo.first(pass));
    held_.assign(stereo.begin() + static_cast<std::ptrdiff_t>(pass), stereo.end());
    return;
  }
  held_.insert(held_.end(), stereo.begin(), stereo.end());
  if (held_.size() > held_samples_) {
    const std::size_t pass = held_.size() - held_samples_;
    sink_(std::span<const std::int16_t>(held_).first(pass));
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(pass));
  }
}

void FadeTail::finish(bool fade) {
  if (held_.empty()) return;
  if (fade) fade_out(held_);
  // A capture shorter than the hold fades over whatever it has.
  sink_(held_);
  held_.clear();
}

}  // namespace glimbor::host
