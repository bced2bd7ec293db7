// The frame hashes of --hashes.
#pragma once

#include <cstdint>
#include <string>

#include "pc/pc.h"

namespace glimbor::host {

// 64-bit FNV-1a of the frame's 64000 pixels followed by its 768 palette bytes.
std::uint64_t frame_hash(const pc::Frame& frame);
// One line of a hash file: the frame number, a space, the hash as 16 hex digits, a newline.
std::string hash_line(std::uint64_t frame_number, std::uint64_t hash);

}  // namespace glimbor::host
