// What both model fuzzers do with the objects a file gave: texture coordinates taken from the
// input (so the textured mode steps through the texture), and a heap limit taken from the input
// for a second reading (so the out-of-memory paths run).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects3d/objects3d.h"

namespace glimbor::fuzz {

// Divides the projected coordinates so that drawing stays cheap whatever the file holds.
inline constexpr float kRenderScale = 256.0f;
inline constexpr std::uint8_t kRenderModes = 6;  // the five modes and one that draws nothing

// Six coordinates a face, read from the input bytes in turn (as many times over as needed).
inline void set_coords_from_input(Object3D* obj, const std::uint8_t* data, std::size_t size) {
  if (size == 0 || obj->face_count == 0) return;
  std::vector<std::int16_t> coords(std::size_t{obj->face_count} * 6);
  for (std::size_t i = 0; i < coords.size(); ++i) {
    coords[i] = static_cast<std::int16_t>(data[i % size] | data[(i + 1) % size] << 8);
  }
  set_texture_coords(obj, coords.data(), obj->face_count);
}

// The number of heap requests the second reading may make: 0 ... 31, from the input's length
// and last byte.
inline int allocation_limit_for(const std::uint8_t* data, std::size_t size) {
  return static_cast<int>((size + (size != 0 ? data[size - 1] : 0u)) % 32u);
}

}  // namespace glimbor::fuzz
