// Passing on the captured range of the audio, holding the latest back until the pictures place it.
#include "host/headless/audio_range.h"

#include <algorithm>

namespace glimbor::host {

namespace {
// Kept before the range begins: a picture is told a field after its time and the device mixes
// ahead by at most a player tick, far less than this.
constexpr std::uint64_t kHeldBeforeFrames = 44100 / 4;
}  // namespace

void AudioRange::release(std::uint64_t limit) {
  const std::uint64_t held_end = held_at_ + held_.size() / 2;
  limit = std::min(limit, held_end);
  if (limit <= held_at_) return;
  const std::uint64_t from = std::max(held_at_, *first_);
  const std::uint64_t to = std::min(limit, end_);
  if (from < to) {
    sink_(std::span<const std::int16_t>(held_).subspan(2 * (from - held_at_), 2 * (to - from)));
  }
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(2 * (limit - held_at_)));
  held_at_ = limit;
}

void AudioRange::begin_at(std::uint64_t first) {
  if (!first_) first_ = first;
}

void AudioRange::seen_until(std::uint64_t at) {
  if (first_) release(at);
}

void AudioRange::end_at(std::uint64_t end) {
  end_ = std::min(end_, end);
  if (first_) release(end_);
}

void AudioRange::flush() {
  if (first_) release(UINT64_MAX);
  held_.clear();
}

void AudioRange::add(std::span<const std::int16_t> stereo) {
  held_.insert(held_.end(), stereo.begin(), stereo.end());
  if (!first_ && held_.size() > 2 * kHeldBeforeFrames) {
    const std::size_t drop = held_.size() / 2 - kHeldBeforeFrames;
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(2 * drop));
    held_at_ += drop;
  }
}

}  // namespace glimbor::host
