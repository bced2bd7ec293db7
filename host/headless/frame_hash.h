// The frame hashes of --hashes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/common/frame_rgb.h"
#include "pc/pc.h"

namespace glimbor::host {

inline constexpr std::size_t kPaletteBytes = 768;

// XXH3-64 (seed 0) of a frame's 64000 pixels followed by its 768 palette bytes. A frame equal to
// the one hashed before it is not hashed again: it gets the same hash.
class FrameHasher {
 public:
  std::uint64_t operator()(const pc::Frame& frame);

 private:
  std::array<std::uint8_t, kFramePixels + kPaletteBytes> last_{};
  std::uint64_t last_hash_ = 0;
  bool have_last_ = false;
};

// One line of a hash file: the frame number, a space, the hash as 16 hex digits, a newline.
std::string hash_line(std::uint64_t frame_number, std::uint64_t hash);

}  // namespace glimbor::host
