// The song as the composer writes it: order list, panning and 64-row patterns of four channels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace glimbor::modgen {

inline constexpr int kChannels = 4;
inline constexpr int kRowsPerPattern = 64;
inline constexpr int kHighestNote = 36;  // B-3; 1 is C-1
inline constexpr int kHighestInstrument = 31;

struct Event {
  std::uint8_t note = 0;        // 0: none, 1-36: C-1 ... B-3
  std::uint8_t instrument = 0;  // 0: keep the channel's instrument
  bool has_effect = false;
  std::uint8_t command = 0;  // 0x0-0xF, the standard module effect numbers
  std::uint8_t param = 0;

  bool empty() const { return note == 0 && instrument == 0 && !has_effect; }
};

using Row = std::array<Event, kChannels>;

struct Pattern {
  std::array<Row, kRowsPerPattern> rows{};
};

struct Song {
  std::string name;
  std::vector<std::uint8_t> order;
  std::array<std::int8_t, kChannels> panning{};
  std::vector<Pattern> patterns;
};

// Reads the score text. Throws std::runtime_error naming the source and line on any fault.
Song read_score(const std::string& text, const std::string& source_name);

// "C-1" ... "B-3" to 1 ... 36; 0 for anything else.
int parse_note(const std::string& cell);

}  // namespace glimbor::modgen
