// WAV capture: 16-bit stereo PCM.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/common/atomic_output.h"
#include "host/common/audio_rate.h"

namespace glimbor::host {

inline constexpr std::size_t kWavHeaderBytes = 44;
std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint32_t data_bytes, int rate);

// A WAV file that appears under its name when closed (an AtomicOutput). On standard output
// that cannot seek back to the header (a pipe), the header's sizes say "to the end of the
// stream": as large as they go.
class WavWriter {
 public:
  bool open(const std::string& path, int rate, std::string& error);
  void write(std::span<const std::int16_t> stereo);  // interleaved left, right
  // Writes the final sizes into the header and puts the file in place; false (error says why,
  // and the partial file is removed) if any write failed.
  bool close(std::string& error);
  void discard();  // an unfinished capture: removed
  bool is_open() const { return out_.is_open(); }
  const std::string& path() const { return out_.path(); }

 private:
  // The header and the samples go out in blocks of this size: one system call per 64 KiB.
  static constexpr std::size_t kBlockBytes = 65536;
  bool flush();

  AtomicOutput out_;
  std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(kBlockBytes);
  std::size_t block_used_ = 0;
  int rate_ = kAudioRate;
  std::uint64_t data_bytes_ = 0;
  long header_at_ = 0;         // where the header starts in the stream
  bool header_sizes_ = false;  // the stream can seek back to fill the sizes in
};

}  // namespace glimbor::host
