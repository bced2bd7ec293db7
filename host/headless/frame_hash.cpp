// The frame hashes of --hashes: XXH3-64 over the pixels and the palette, kept for the next frame.
#include "host/headless/frame_hash.h"

#include <xxhash.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
namespace glimbor::host {

std::uint64_t FrameHasher::operator()(const pc::Frame& frame) {
  std::uint8_t* pixels = last_.data();
  std::uint8_t* palette = last_.data() + kFramePixels;
  if (have_last_ && std::memcmp(pixels, frame.pixels, kFramePixels) == 0 &&
      std::memcmp(palette, frame.palette, kPaletteBytes) == 0) {
    return last_hash_;
  }
  // The copy is what the next frame is compared with; hashed in one piece, it gives the hash of
  // the pixels followed by the palette.
  std::memcpy(pixels, frame.pixels, kFramePixels);
  std::memcpy(palette, frame.palette, kPaletteBytes);
  last_hash_ = XXH3_64bits(last_.data(), last_.size());
  have_last_ = true;
  return last_hash_;
}

std::string hash_line(std::uint64_t frame_number, std::uint64_t hash) {
  char line[48];
  std::snprintf(line, sizeof line, "%" PRIu64 " %016" PRIx64 "\n", frame_number, hash);
  return line;
}

}  // namespace glimbor::host
