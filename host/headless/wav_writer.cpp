// Audio captures as WAV files: 16-bit stereo PCM, little-endian.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/headless/wav_writer.h"

namespace glimbor::host {

namespace {
constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint32_t kFmtChunkBytes = 16;
// RIFF sizes are 32-bit: the data chunk stops growing at the last whole stereo frame that fits.
constexpr std::uint64_t kMaxDataBytes = (std::numeric_limits<std::uint32_t>::max() - 36) / 4 * 4;

void put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint32_t data_bytes, int rate) {
  std::array<std::uint8_t, kWavHeaderBytes> h{};
  const auto sample_rate = static_cast<std::uint32_t>(rate);
  const std::uint16_t block_align = kChannels * kBitsPerSample / 8;
  std::memcpy(&h[0], "RIFF", 4);
  put32(&h[4], 36 + data_bytes);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  put32(&h[16], kFmtChunkBytes);
  put16(&h[20], kFormatPcm);
  put16(&h[22], kChannels);
  put32(&h[24], sample_rate);
  put32(&h[28], sample_rate * block_align);
  put16(&h[32], block_align);
  put16(&h[34], kBitsPerSample);
  std::memcpy(&h[36], "data", 4);
  put32(&h[40], data_bytes);
  return h;
}

namespace {
// Whether the stream can go back to its header: not a pipe, not appending.
bool can_seek_back(std::FILE* file) {
  const int fd = ::fileno(file);
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_APPEND) == 0 && ::lseek(fd, 0, SEEK_CUR) >= 0;
}
}  // namespace

bool WavWriter::open(const std::string& path, int rate, std::string& error) {
  if (!out_.open(path, error)) return false;
  // The writer keeps its own 64 KiB blocks: each goes to the file in one system call. (Standard
  // output keeps its buffering: it may have been written to before.)
  if (!out_.is_standard_output()) std::setvbuf(out_.file(), nullptr, _IONBF, 0);
  rate_ = rate;
  data_bytes_ = 0;
  header_sizes_ = can_seek_back(out_.file());
  header_at_ = header_sizes_ ? std::ftell(out_.file()) : 0;
  const auto header = wav_header(header_sizes_ ? 0 : kMaxDataBytes, rate_);
  std::copy(header.begin(), header.end(), block_.begin());
  block_used_ = header.size();
  return true;
}

void WavWriter::write(std::span<const std::int16_t> stereo) {
  if (!out_.is_open() || out_.failed()) return;
  std::size_t i = 0;
  while (i < stereo.size() && data_bytes_ + 2 <= kMaxDataBytes) {
    if (block_used_ + 2 > block_.size() && !flush()) return;
    const std::size_t n = std::min({stereo.size() - i, (block_.size() - block_used_) / 2,
                                    static_cast<std::size_t>((kMaxDataBytes - data_bytes_) / 2)});
    for (std::size_t k = 0; k < n; ++k) {
      put16(block_.data() + block_used_ + 2 * k, static_cast<std::uint16_t>(stereo[i + k]));
    }
    i += n;
    block_used_ += 2 * n;
    data_bytes_ += 2 * n;
  }
}

bool WavWriter::flush() {
  const std::size_t n = block_used_;
  block_used_ = 0;
  return n == 0 || out_.write(block_.data(), n);
}

bool WavWriter::close(std::string& error) {
  if (!out_.is_open()) return true;
  flush();
  if (header_sizes_ && !out_.failed()) {
    const auto header = wav_header(static_cast<std::uint32_t>(data_bytes_), rate_);
    if (std::fflush(out_.file()) != 0 || std::fseek(out_.file(), header_at_, SEEK_SET) != 0) {
      out_.fail(errno);
    }
    out_.write(header.data(), header.size());
  }
  return out_.commit(error);
}

void WavWriter::discard() {
  block_used_ = 0;
  out_.discard();
}

}  // namespace glimbor::host
