// The ends of an audio capture: a capture that stops before the music's end fades out, one that
// starts after its beginning fades in.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace glimbor::host {

inline constexpr int kFadeMilliseconds = 10;

// Fades interleaved stereo linearly to silence: frame i of n keeps (n - 1 - i) / n of its
// level, so the last frame is silent.
void fade_out(std::span<std::int16_t> stereo);
// Fades interleaved stereo in: frame i of a rise of n frames keeps i / n of its level, so the
// first is silent. stereo holds frames first, first + 1, ... of the rise.
void fade_in(std::span<std::int16_t> stereo, std::size_t first, std::size_t n);

// Holds back the latest kFadeMilliseconds of a capture on its way to the sink, so that the end
// can fade to silence instead of stopping mid-waveform (a click). The frames reach the sink
// unchanged and in order, only later.
class FadeTail {
 public:
  using Sink = std::function<void(std::span<const std::int16_t> stereo)>;
  FadeTail(int rate, Sink sink);

  void push(std::span<const std::int16_t> stereo);  // interleaved left, right
  // Passes on what is held back: faded linearly to 0 with fade, as it is without.
  void finish(bool fade);

 private:
  std::size_t held_samples_;
  Sink sink_;
  std::vector<std::int16_t> held_;
};

}  // namespace glimbor::host
