// The window's sound output: straight to the PulseAudio (or PipeWire) server where one
// answers, which reports how late each pull is heard; otherwise SDL's audio, whose delay is an
// estimate.
#pragma once

#include <string>

#include "host/window/pulse_audio.h"
#include "host/window/sdl_audio.h"

namespace glimbor::host {

class SoundOutput final : public kit::AudioOutput {
 public:
  bool open(int rate, std::function<void(std::span<std::int16_t> stereo)> pull) override;
  void close() override;
  kit::Nanos latency() const override;
  void set_paused(bool paused) override;
  // Why the latest open failed.
  const std::string& error() const { return sdl_.error(); }
  // Where latency() comes from, for --stats (the output opened last, also once closed).
  const char* latency_source() const;

 private:
  PulseAudioOutput pulse_;
  SdlAudioOutput sdl_;
  kit::AudioOutput* open_ = nullptr;
  const kit::AudioOutput* last_ = nullptr;
};

}  // namespace glimbor::host
