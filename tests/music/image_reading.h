// Reading the stored module image the way the player does, for the checks of its shape.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace glimbor::music_test {

inline std::size_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::size_t>(b[at] | (b[at + 1] << 8));
}

struct Cell {
  int note = 0;
  int instrument = 0;
  bool has_effect = false;
  int command = 0;
  int param = 0;
};
using Grid = std::array<std::array<Cell, 4>, 64>;

struct Decoded {
  Grid grid{};
  std::string error;    // empty when the data is well formed
  bool minimal = true;  // no group that a shorter grouping would avoid
};

// Decodes one packed block of L bytes (without its length word).
inline Decoded decode_pattern(std::span<const std::uint8_t> data) {
  Decoded d;
  std::size_t at = 0;
  int row = 0;
  bool previous_run_full = true;  // an empty-row group is only needed at the start or after 15
  while (row < 64) {
    if (at >= data.size()) return d.error = "data ends at row " + std::to_string(row), d;
    const int r = data[at++];
    const int mask = r & 0x0F;
    const int run = r >> 4;
    if (mask == 0 && !previous_run_full) d.minimal = false;
    for (int c = 0; c < 4; ++c) {
      if ((mask & (1 << c)) == 0) continue;
      if (at >= data.size()) return d.error = "data ends in row " + std::to_string(row), d;
      const int e = data[at++];
      Cell& cell = d.grid[row][c];
      cell.note = e & 0x3F;
      if (e == 0 || cell.note > 36) return d.error = "bad event at row " + std::to_string(row), d;
      if (e & 0x40) {
        if (at >= data.size()) return d.error = "missing instrument", d;
        cell.instrument = data[at++];
        if (cell.instrument < 1 || cell.instrument > 31) return d.error = "bad instrument", d;
      }
      if (e & 0x80) {
        if (at + 1 >= data.size()) return d.error = "missing effect", d;
        cell.has_effect = true;
        cell.command = data[at++];
        cell.param = data[at++];
        if (cell.command > 0xF) return d.error = "bad effect command", d;
      }
    }
    previous_run_full = run == 15;
    row += 1 + run;
  }
  if (row != 64)
    d.error = "rows total " + std::to_string(row);
  else if (at != data.size())
    d.error = std::to_string(data.size() - at) + " bytes left over";
  return d;
}

}  // namespace glimbor::music_test
