/*
 * Packs a pattern by walking its rows in groups: one row with its events, then a count of the
 * empty rows after it, which are skipped.
 */
#include "tools/modgen/pattern_packer.h"

namespace glimbor::modgen {

namespace {

bool row_empty(const Row& row) {
  for (const auto& e : row) {
    if (!e.empty()) return false;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> pack_pattern(const Pattern& pattern) {
  std::vector<std::uint8_t> out;
  int r = 0;
  // The leading row of a group may itself be empty: a blank pattern becomes four bytes of 0xF0,
  // each covering 1 + 15 rows.
  while (r < kRowsPerPattern) {
    const Row& row = pattern.rows[r];
    int empties = 0;
    // The run stops at 15, the most a high nibble holds, and at the pattern's end.
    while (empties < kMaxEmptyRunInGroup && r + 1 + empties < kRowsPerPattern &&
           row_empty(pattern.rows[r + 1 + empties]))
      ++empties;
    std::uint8_t mask = 0;
    for (int c = 0; c < kChannels; ++c) {
      if (!row[c].empty()) mask = static_cast<std::uint8_t>(mask | (1u << c));
    }
    out.push_back(static_cast<std::uint8_t>((empties << 4) | mask));
    for (const auto& e : row) {
      if (e.empty()) continue;
      std::uint8_t head = e.note;
      if (e.instrument != 0) head |= kEventHasInstrument;
      if (e.has_effect) head |= kEventHasEffect;
      out.push_back(head);
      if (e.instrument != 0) out.push_back(e.instrument);
      if (e.has_effect) {
        out.push_back(e.command);
        out.push_back(e.param);
      }
    }
    r += 1 + empties;
  }
  return out;
}

}  // namespace glimbor::modgen
