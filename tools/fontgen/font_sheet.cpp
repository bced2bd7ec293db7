/*
 * Draws named glyph cells into one byte-per-pixel sheet, checking the placement list against the
 * glyph map in both directions, so that a returned sheet has neither a dropped glyph nor an
 * unfilled place.
 */
#include "font_sheet.h"

#include <stdexcept>

namespace fontgen {

namespace {

struct Placement {
  const char* name;
  int x;
  int y;
};

// The tops are 51 apart for cells 50 high, which leaves a blank line above each row; the last cell
// line is 152.
constexpr int kRowTops[] = {1, 52, 103};

std::vector<Placement> layout() {
  static const char* const kRows[3][12] = {
      {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
      {"m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x"},
      {"y", "z", "!", "?", ":", "oval", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};
  std::vector<Placement> cells;
  for (int row = 0; row < 3; ++row) {
    // The first nullptr ends the short third row, so the list holds 12 + 12 + 6 = 30 places.
    for (int i = 0; i < 12 && kRows[row][i] != nullptr; ++i) {
      cells.push_back({kRows[row][i], kCellWidth * i, kRowTops[row]});
    }
  }
  return cells;
}

}  // namespace

std::vector<std::uint8_t> build_sheet(const std::map<std::string, Cell>& glyphs) {
  std::vector<std::uint8_t> sheet(kSheetWidth * kSheetHeight, 0);
  const std::vector<Placement> cells = layout();
  for (const auto& [name, cell] : glyphs) {
    bool placed = false;
    for (const Placement& p : cells) placed = placed || name == p.name;
    if (!placed) throw std::runtime_error("glyph " + name + " has no cell in the font sheet");
  }
  for (const Placement& p : cells) {
    const auto found = glyphs.find(p.name);
    if (found == glyphs.end())
      throw std::runtime_error(std::string("glyph ") + p.name + " missing");
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        // For "b", placed at x 26, y 1, the top left pixel is byte 1 * 320 + 26 = 346.
        if (found->second[y][x]) sheet[(p.y + y) * kSheetWidth + p.x + x] = 0xFF;
      }
    }
  }
  return sheet;
}

std::string glyph_for(char ch) {
  if ((ch >= 'a' && ch <= 'z') || ch == '!' || ch == '?' || ch == ':') return std::string(1, ch);
  return {};
}

}  // namespace fontgen
