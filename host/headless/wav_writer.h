// WAV capture: 16-bit stereo PCM.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "host/common/audio_rate.h"

namespace glimbor::host {

inline constexpr std::size_t kWavHeaderBytes = 44;
std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint32_t data_bytes, int rate);

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::string& path, int rate, std::string& error);
  void write(std::span<const std::int16_t> stereo);  // interleaved left, right
  // Writes the final sizes into the header and closes; false if any write failed.
  bool close(std::string& error);
  bool is_open() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  int rate_ = kAudioRate;
  std::uint64_t data_bytes_ = 0;
  bool failed_ = false;
};

}  // namespace glimbor::host
