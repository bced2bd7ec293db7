// The music kit's output through SDL2 audio.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "kit/kit.h"

namespace glimbor::host {

class SdlAudioOutput final : public kit::AudioOutput {
 public:
  ~SdlAudioOutput() override;
  bool open(int rate, std::function<void(std::span<std::int16_t> stereo)> pull) override;
  void close() override;
  kit::Nanos latency() const override;
  void set_paused(bool paused) override;
  // Why the latest open failed, as SDL tells it.
  const std::string& error() const { return error_; }

 private:
  static void callback(void* self, std::uint8_t* stream, int bytes);
  std::function<void(std::span<std::int16_t>)> pull_;
  std::uint32_t device_ = 0;
  kit::Nanos latency_ = 0;
  std::string error_;
};

}  // namespace glimbor::host
