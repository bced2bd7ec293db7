// PNG files of 8-bit RGB and palette pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace glimbor::host {

// Writes 8-bit RGB pixels (width x height x 3 bytes) as a PNG file. On failure returns false
// and sets error.
bool write_png(const std::string& path, std::span<const std::uint8_t> rgb, int width, int height,
               std::string& error);
// Writes palette indices (width x height bytes) with a palette of 256 8-bit colours as a
// palette PNG, compressed for speed. On failure returns false and sets error.
bool write_png_indexed(const std::string& path, std::span<const std::uint8_t> indices,
                       std::span<const std::uint8_t, 768> palette, int width, int height,
                       std::string& error);

}  // namespace glimbor::host
