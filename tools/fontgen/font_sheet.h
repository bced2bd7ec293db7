// The 320 x 154 font sheet: three rows of 26 x 50 cells at y = 1, 52 and 103; glyph pixels 0xFF.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "glyph_source.h"

namespace fontgen {

inline constexpr int kSheetWidth = 320;
inline constexpr int kSheetHeight = 154;

// Places every glyph of the layout; throws std::runtime_error naming a glyph the source lacks or
// a glyph the layout has no cell for.
std::vector<std::uint8_t> build_sheet(const std::map<std::string, Cell>& glyphs);

// The glyph a character of a text draws, as the show maps it: "a" ... "z", "!", "?", ":"; empty
// for a character without a glyph.
std::string glyph_for(char ch);

}  // namespace fontgen
