// The part of the capture device's audio that the WAV keeps: from the first captured frame's
// start to the end of the last one, as a recording holds it under its frames.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace glimbor::host {

// Positions are audio frames counted from the capture device's start. A picture is told when
// it has been seen, a field after its time, and the device has mixed the audio of that field
// by then: the latest audio is held back until the pictures say whether it is in the range.
class AudioRange {
 public:
  using Sink = std::function<void(std::span<const std::int16_t>)>;

  explicit AudioRange(Sink sink) : sink_(std::move(sink)) {}

  // The range begins at first (the first call counts).
  void begin_at(std::uint64_t first);
  // The audio before position at is known to be in the range, once it has begun.
  void seen_until(std::uint64_t at);
  // The range ends before end: nothing from there on is passed.
  void end_at(std::uint64_t end);
  // Passes what is held back: the run has ended.
  void flush();
  // The device's next interleaved stereo audio.
  void add(std::span<const std::int16_t> stereo);

 private:
  // Passes the held audio before limit that lies in the range, and drops it.
  void release(std::uint64_t limit);

  Sink sink_;
  std::optional<std::uint64_t> first_;
  std::uint64_t end_ = UINT64_MAX;
  std::vector<std::int16_t> held_;  // interleaved stereo, from held_at_ on
  std::uint64_t held_at_ = 0;
};

}  // namespace glimbor::host
