// Reads the tracker-like score: "song", "order", "panning" lines, then "pattern N" blocks of
// 64 row lines "RR | note ins fx | note ins fx | note ins fx | note ins fx".
#include <cctype>
#include <sstream>

#include "tools/modgen/score.h"
#include "tools/modgen/text_lines.h"

namespace glimbor::modgen {

namespace {

constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};

// Accepts both cases and gives -1 for anything else, so a caller can test for a value below zero.
// The cast to unsigned char is needed because toupper is undefined for negative values.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Keeps empty cells, so n bars give n + 1 cells. A full row has four bars and five cells, the
// first being the row number; a trailing bar would add a sixth and fail the count in read_score.
std::vector<std::string> split_cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (char c : line) {
    if (c == '|') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells.push_back(cell);
  return cells;
}

// Converts one channel's cell: "C#2 04 C40" becomes note 14, instrument 4, command 12 and
// parameter 64. Placeholders leave their fields at 0, so "--- .. ..." gives an event for which
// empty() is true.
Event parse_cell(const std::string& cell, const std::string& source, int line, int channel) {
  const auto parts = tokens(cell);
  const std::string where = "channel " + std::to_string(channel) + ": ";
  if (parts.size() != 3)
    fail_at(source, line, where + "expected 'note instrument effect', got '" + cell + "'");
  Event e;
  if (parts[0] != "---") {
    const int note = parse_note(parts[0]);
    if (note == 0) fail_at(source, line, where + "bad note '" + parts[0] + "' (C-1 ... B-3)");
    e.note = static_cast<std::uint8_t>(note);
  }
  if (parts[1] != "..") {
    const auto& s = parts[1];
    if (s.size() != 2 || !std::isdigit(static_cast<unsigned char>(s[0])) ||
        !std::isdigit(static_cast<unsigned char>(s[1])))
      fail_at(source, line, where + "bad instrument '" + s + "' (two decimal digits)");
    // Exactly two digits are certain here, so the value lies between 0 and 99 and only the
    // instrument range is left to check.
    const int instrument = (s[0] - '0') * 10 + (s[1] - '0');
    if (instrument < 1 || instrument > kHighestInstrument)
      fail_at(source, line, where + "instrument " + s + " outside 01-31");
    e.instrument = static_cast<std::uint8_t>(instrument);
  }
  if (parts[2] != "...") {
    const auto& s = parts[2];
    // A wrong length gives -1 as well, so one test below covers both faults and no character past
    // the end is read.
    const int c = s.size() == 3 ? hex_digit(s[0]) : -1;
    const int hi = s.size() == 3 ? hex_digit(s[1]) : -1;
    const int lo = s.size() == 3 ? hex_digit(s[2]) : -1;
    if (c < 0 || hi < 0 || lo < 0)
      fail_at(source, line, where + "bad effect '" + s + "' (three hex digits)");
    if (c == 0 && hi == 0 && lo == 0)
      fail_at(source, line, where + "effect 000 does nothing; write ...");
    // The flag is needed because command 0 with a parameter is a real effect: 037 has command 0
    // and parameter 55.
    e.has_effect = true;
    e.command = static_cast<std::uint8_t>(c);
    e.param = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return e;
}

}  // namespace

int parse_note(const std::string& cell) {
  // The length test comes first, so the octave digit at index 2 can be read.
  if (cell.size() != 3 || cell[2] < '1' || cell[2] > '3') return 0;
  for (int i = 0; i < 12; ++i) {
    // Twelve notes per octave, counted from 1: "C-1" gives 0 + 0 + 1 = 1 and "B-3" gives 24 + 11 +
    // 1 = 36. Names match in upper case only.
    if (cell.compare(0, 2, kNoteNames[i]) == 0) return (cell[2] - '1') * 12 + i + 1;
  }
  return 0;
}

// Goes through the lines once, with current and rows_seen tracking the open pattern. What depends
// on the whole text, such as missing header lines and order entries, is checked after the loop.
Song read_score(const std::string& text, const std::string& source) {
  Song song;
  bool have_name = false, have_order = false, have_panning = false;
  Pattern* current = nullptr;
  int rows_seen = 0;
  int last_line = 0;
  // Must run before the next pattern is appended, because size() - 1 then still names the one
  // being closed. Before the first pattern current is null and nothing is checked.
  auto finish_pattern = [&](int line) {
    if (current != nullptr && rows_seen != kRowsPerPattern)
      fail_at(source, line,
              "pattern " + std::to_string(song.patterns.size() - 1) + " has " +
                  std::to_string(rows_seen) + " rows, needs " + std::to_string(kRowsPerPattern));
  };
  for (const auto& [number, line] : significant_lines(text)) {
    last_line = number;
    const auto words = tokens(line);
    if (words[0] == "song") {
      if (words.size() != 2) fail_at(source, number, "expected: song \"name\"");
      if (words[1].size() > 31) fail_at(source, number, "song name longer than 31 characters");
      song.name = words[1];
      have_name = true;
    } else if (words[0] == "order") {
      for (std::size_t i = 1; i < words.size(); ++i) {
        const int p = parse_integer(words[i], source, number);
        if (p < 0 || p > 255) fail_at(source, number, "order entry outside 0-255");
        // Entries are appended, so several order lines join into one list.
        song.order.push_back(static_cast<std::uint8_t>(p));
      }
      if (song.order.empty()) fail_at(source, number, "empty order list");
      have_order = true;
    } else if (words[0] == "panning") {
      if (words.size() != kChannels + 1) fail_at(source, number, "expected four panning values");
      for (int c = 0; c < kChannels; ++c) {
        const int p = parse_integer(words[c + 1], source, number);
        if (p < -64 || p > 64) fail_at(source, number, "panning outside -64 ... 64");
        song.panning[c] = static_cast<std::int8_t>(p);
      }
      have_panning = true;
    } else if (words[0] == "pattern") {
      finish_pattern(number);
      if (words.size() != 2 ||
          parse_integer(words[1], source, number) != static_cast<int>(song.patterns.size()))
        fail_at(source, number,
                "expected: pattern " + std::to_string(song.patterns.size()) +
                    " (patterns are numbered in order from 0)");
      song.patterns.emplace_back();
      // Appending may move the patterns in memory, so the pointer is taken afresh each time.
      current = &song.patterns.back();
      rows_seen = 0;
    } else if (line.find('|') != std::string::npos) {
      if (current == nullptr) fail_at(source, number, "row outside a pattern");
      const auto cells = split_cells(line);
      if (cells.size() != kChannels + 1)
        fail_at(source, number, "a row needs its number and four channel cells");
      const auto row_words = tokens(cells[0]);
      // Rows must be numbered without gaps or repeats, which lets rows_seen serve as the array
      // index below.
      if (row_words.size() != 1 || parse_integer(row_words[0], source, number) != rows_seen)
        fail_at(source, number, "expected row " + std::to_string(rows_seen));
      // A row numbered 64 after a full pattern passes the number check, so this test is what keeps
      // the write inside the array.
      if (rows_seen >= kRowsPerPattern) fail_at(source, number, "more than 64 rows");
      for (int c = 0; c < kChannels; ++c)
        current->rows[rows_seen][c] = parse_cell(cells[c + 1], source, number, c);
      ++rows_seen;
    } else {
      fail_at(source, number, "unknown line '" + line + "'");
    }
  }
  // The last pattern has no following "pattern" line to close it.
  finish_pattern(last_line);
  if (!have_name || !have_order || !have_panning)
    fail_at(source, last_line, "the score needs song, order and panning lines");
  if (song.patterns.empty()) fail_at(source, last_line, "the score has no patterns");
  // Done last because the order line may stand before the patterns it names.
  for (auto p : song.order) {
    if (p >= song.patterns.size())
      fail_at(source, last_line, "order list names missing pattern " + std::to_string(p));
  }
  return song;
}

}  // namespace glimbor::modgen
