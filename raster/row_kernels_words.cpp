// The portable row loops: whole 64-bit words for the masked blit, a table copy for the ramp and
// blocks of texel offsets worked out in parallel lanes for the textured span.
#include <algorithm>
#include <array>
#include <cstring>

#include "raster/row_kernels.h"

namespace glimbor::row_kernels {

namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr int kTexelShift = 6;
constexpr unsigned kTexelRow = 320;

// 255, 254, ..., 0 twice: any falling run of up to 256 bytes is one slice of it.
constexpr std::size_t kRampPeriod = 256;
constexpr auto kFalling = [] {
  std::array<std::uint8_t, 2 * kRampPeriod> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(255 - i % 256);
  return t;
}();

std::uint16_t texel_offset(std::uint16_t u, std::uint16_t v) {
  return static_cast<std::uint16_t>((v >> kTexelShift) * kTexelRow + (u >> kTexelShift));
}

}  // namespace

void mask_row_words(std::uint8_t* out, const std::uint8_t* src, std::size_t n, std::uint8_t colour,
                    std::uint8_t key) {
  const std::uint64_t keys = kEveryByte * key;
  const std::uint64_t paint = kEveryByte * colour;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t s;
    std::uint64_t d;
    std::memcpy(&s, src + i, sizeof s);
    std::memcpy(&d, out + i, sizeof d);
    // The top bit of each byte that differs from the key, then that byte all ones.
    const std::uint64_t x = s ^ keys;
    const std::uint64_t differs = (((x & kLowBits) + kLowBits) | x) & kHighBits;
    const std::uint64_t mask = (differs >> 7) * 0xFFu;
    d = (d & ~mask) | (paint & mask);
    std::memcpy(out + i, &d, sizeof d);
  }
  for (; i < n; ++i) out[i] = src[i] != key ? colour : out[i];
}

void texel_run_block(std::uint8_t* out, const std::uint8_t* texels, std::uint16_t u,
                     std::uint16_t v, std::uint16_t du, std::uint16_t dv, std::size_t n) {
  // The offsets of a block are worked out from the block's first (u, v), so that the offset
  // arithmetic runs in parallel lanes; the 16-bit wrap is the same as stepping one by one.
  constexpr std::size_t kBlock = 16;
  std::array<std::uint16_t, kBlock> offsets;
  for (std::size_t k = 0; k < n; k += kBlock) {
    const std::size_t count = std::min(kBlock, n - k);
    for (std::size_t j = 0; j < kBlock; ++j) {
      offsets[j] = texel_offset(static_cast<std::uint16_t>(u + j * du),
                                static_cast<std::uint16_t>(v + j * dv));
    }
    for (std::size_t j = 0; j < count; ++j) out[k + j] = texels[offsets[j]];
    u = static_cast<std::uint16_t>(u + kBlock * du);
    v = static_cast<std::uint16_t>(v + kBlock * dv);
  }
}

void falling_ramp(std::uint8_t* out, std::uint8_t colour, std::size_t n) {
  std::size_t start = 255u - colour;
  while (n > 0) {
    const std::size_t count = std::min(n, kRampPeriod);
    std::memcpy(out, kFalling.data() + start, count);
    out += count;
    n -= count;
    start = (start + count) % kRampPeriod;
  }
}

}  // namespace glimbor::row_kernels
