// PNG files of 8-bit RGB pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace glimbor::host {

// Writes 8-bit RGB pixels (width x height x 3 bytes) as a PNG file. On failure returns false
// and sets error.
bool write_png(const std::string& path, std::span<const std::uint8_t> rgb, int width, int height,
               std::string& error);

}  // namespace glimbor::host
