// Presented frames as 8-bit RGB pictures, and their hashes.
#include <cinttypes>
#include <cstdio>

#include "host/host.h"

namespace glimbor::host {

void indexed_to_rgb(std::span<const std::uint8_t, kFramePixels> pixels,
                    std::span<const std::uint8_t, 768> palette, FrameRgb& rgb) {
  // The palette is widened once, 768 components, instead of once for each component of each pixel.
  std::array<std::uint8_t, 768> wide;
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = widen_component(palette[i]);
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    // Pixel 255 gives entry 765, so entry + 2 ends at 767, the last byte of wide.
    const std::size_t entry = pixels[i] * 3u;
    rgb[i * 3] = wide[entry];
    rgb[i * 3 + 1] = wide[entry + 1];
    rgb[i * 3 + 2] = wide[entry + 2];
  }
}

void frame_to_rgb(const pc::Frame& frame, FrameRgb& rgb) {
  if (frame.video_mode != pc::kModeGraphics320x200 || frame.pixels == nullptr ||
      frame.palette == nullptr) {
    rgb.fill(0);
    return;
  }
  // The spans take their sizes on trust: the pointers must reach 64000 and 768 bytes.
  indexed_to_rgb(std::span<const std::uint8_t, kFramePixels>(frame.pixels, kFramePixels),
                 std::span<const std::uint8_t, 768>(frame.palette, 768), rgb);
}

namespace {
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// Takes the running hash, so calls can be chained; the multiplication wraps modulo 2^64.
std::uint64_t fnv1a(std::uint64_t hash, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    hash ^= bytes[i];
    hash *= kFnvPrime;
  }
  return hash;
}
}  // namespace

std::uint64_t frame_hash(const pc::Frame& frame) {
  std::uint64_t hash = kFnvOffset;
  hash = fnv1a(hash, frame.pixels, kFramePixels);
  // Continuing from the pixels' hash equals hashing both as one block. Neither pointer may be
  // null.
  return fnv1a(hash, frame.palette, 768);
}

std::string hash_line(std::uint64_t frame_number, std::uint64_t hash) {
  // The longest line is 20 digits, a space, 16 hex digits, a newline and the terminator: 39 bytes.
  char line[48];
  std::snprintf(line, sizeof line, "%" PRIu64 " %016" PRIx64 "\n", frame_number, hash);
  return line;
}

}  // namespace glimbor::host
