// The readable glyph source: one block per glyph, a line "glyph NAME" followed by 50 lines of 26
// characters, '#' for a glyph pixel and '.' for background. Blank lines and lines starting with
// ';' are ignored between blocks.
#pragma once

#include <array>
#include <map>
#include <string>

namespace fontgen {

inline constexpr int kCellWidth = 26;
inline constexpr int kCellHeight = 50;

using Cell = std::array<std::array<bool, kCellWidth>, kCellHeight>;

// Glyphs by name ("a" ... "z", "!", "?", ":", "oval"). Throws std::runtime_error with the line
// number on a malformed block or a repeated name.
std::map<std::string, Cell> read_glyph_source(const std::string& path);

}  // namespace fontgen
