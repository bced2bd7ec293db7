// Grey-scale PNG output for the documentation pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

// Writes width x height grey pixels (row-major); throws std::runtime_error on failure.
void write_grey_png(const std::string& path, int width, int height,
                    const std::vector<std::uint8_t>& pixels);

}  // namespace fontgen
