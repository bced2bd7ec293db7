// The frame hashes of --hashes: FNV-1a over the pixels and the palette.
#include "host/headless/frame_hash.h"

#include <cinttypes>
#include <cstdio>

#include "host/common/frame_rgb.h"

namespace glimbor::host {

namespace {
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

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
  return fnv1a(hash, frame.palette, 768);
}

std::string hash_line(std::uint64_t frame_number, std::uint64_t hash) {
  char line[48];
  std::snprintf(line, sizeof line, "%" PRIu64 " %016" PRIx64 "\n", frame_number, hash);
  return line;
}

}  // namespace glimbor::host
