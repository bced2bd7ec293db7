/*
 * Parses glyph blocks into a map in one forward pass. Ignorable lines are skipped just between
 * blocks; once a header is read, the next 50 lines belong to its glyph whatever they hold. Both
 * loops advance the same line counter, so an error can name its place, and an error throws, so a
 * partial map is never returned.
 */
#include "glyph_source.h"

#include <fstream>
#include <stdexcept>

namespace fontgen {

namespace {

[[noreturn]] void fail(const std::string& path, int line, const std::string& what) {
  throw std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
}

bool ignorable(const std::string& line) {
  return line.empty() || line[0] == ';' || line.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

std::map<std::string, Cell> read_glyph_source(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::map<std::string, Cell> glyphs;
  std::string line;
  int number = 0;
  const std::string header = "glyph ";
  while (std::getline(in, line)) {
    ++number;
    if (ignorable(line)) continue;
    if (line.rfind(header, 0) != 0) fail(path, number, "expected \"glyph NAME\"");
    const std::string name = line.substr(header.size());
    if (name.empty()) fail(path, number, "glyph without a name");
    if (glyphs.count(name) != 0) fail(path, number, "glyph " + name + " given twice");
    Cell cell{};
    for (int row = 0; row < kCellHeight; ++row) {
      // At the end of the input the counter has not moved, so the error names the last line that
      // was read.
      if (!std::getline(in, line)) fail(path, number, "glyph " + name + " ends early");
      ++number;
      // Must come before the width check: with its '\r' a row from a CRLF file would count 27
      // characters.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (static_cast<int>(line.size()) != kCellWidth) {
        fail(path, number, "a row must be 26 characters wide");
      }
      for (int x = 0; x < kCellWidth; ++x) {
        if (line[x] != '#' && line[x] != '.') fail(path, number, "only '#' and '.' may be used");
        cell[row][x] = line[x] == '#';
      }
    }
    glyphs.emplace(name, cell);
  }
  return glyphs;
}

}  // namespace fontgen
