// The music kit's output straight to a PulseAudio server (or PipeWire's, which speaks its
// protocol), which tells at each pull how long until the audio pulled is heard.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "kit/kit.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace glimbor::host {

class PulseAudioOutput final : public kit::AudioOutput {
 public:
  ~PulseAudioOutput() override;
  // False, quickly, when no server answers (none is started for it).
  bool open(int rate, std::function<void(std::span<std::int16_t> stereo)> pull) override;
  void close() override;
  // The server's latency at the latest pull: from then until its first frame is heard.
  kit::Nanos latency() const override;
  void set_paused(bool paused) override;
  const std::string& error() const { return error_; }

 private:
  static void on_context(pa_context* context, void* self);
  static void on_stream(pa_stream* stream, void* self);
  static void on_write(pa_stream* stream, std::size_t bytes, void* self);
  bool wait_ready();  // with the loop locked: the stream playing, or false
  kit::Nanos measured_latency();

  std::function<void(std::span<std::int16_t>)> pull_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool paused_ = false;  // under the loop's lock
  std::atomic<kit::Nanos> latency_{0};
  std::string error_;
};

}  // namespace glimbor::host
