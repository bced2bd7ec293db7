// BIOS video services (interrupt 0x10): mode set, cursor position, teletype output.
#include <algorithm>

#include "pc/machine_state.h"

namespace glimbor::pc {

namespace {

constexpr std::uint8_t kModeKeepMemory = 0x80;  // mode bit 7: the BIOS leaves memory as it is
constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kLightGreyOnBlack = 0x07;
constexpr std::uint16_t kTextPageBytes = 0x1000;
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kReturn = 13;

// Offset of a text cell; 16-bit, so no cursor position reaches outside the segment.
std::uint16_t cell_offset(int page, int row, int column) {
  return static_cast<std::uint16_t>(page * kTextPageBytes + (row * kTextColumns + column) * 2);
}

void scroll_text_up(Machine::State& s, int page, std::uint8_t attribute) {
  const std::uint16_t top = cell_offset(page, 0, 0);
  const int row_bytes = kTextColumns * 2;
  for (int i = 0; i < (kTextRows - 1) * row_bytes; ++i) {
    s.text[static_cast<std::uint16_t>(top + i)] =
        s.text[static_cast<std::uint16_t>(top + row_bytes + i)];
  }
  for (int column = 0; column < kTextColumns; ++column) {
    const std::uint16_t at = cell_offset(page, kTextRows - 1, column);
    s.text[at] = kBlank;
    s.text[static_cast<std::uint16_t>(at + 1)] = attribute;
  }
}

}  // namespace

void bios_clear_for_mode(Machine::State& s) {
  if (s.mode == kModeGraphics320x200) {
    std::fill_n(s.video.begin(), kFramePixels, std::uint8_t{0});
    return;
  }
  for (int i = 0; i < kTextScreenBytes; i += 2) {
    s.text[i] = kBlank;
    s.text[i + 1] = kLightGreyOnBlack;
  }
}

void Machine::bios_set_mode(std::uint8_t mode) {
  State& s = *s_;
  const bool keep_memory = (mode & kModeKeepMemory) != 0;
  mode &= static_cast<std::uint8_t>(~kModeKeepMemory);
  if (mode != kModeText80x25 && mode != kModeGraphics320x200) return;  // not offered here
  s.mode = mode;
  if (!keep_memory) bios_clear_for_mode(s);
  s.dac.reset();
  s.attribute.fill(0);  // the overscan (border) colour back to black
  s.attribute_address = kAttributeDisplayEnabled;
  s.attribute_data_next = false;
  for (auto& c : s.cursors) c = {0, 0};
}

void Machine::bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  s_->cursors[page % kVideoPages] = {row, column};
}

void Machine::bios_teletype(std::uint8_t ch, std::uint8_t page, std::uint8_t /*colour*/) {
  State& s = *s_;
  const bool text_mode = s.mode == kModeText80x25;
  // Mode 0x13 has a single page; text mode keeps a cursor per page.
  const int p = text_mode ? page % kVideoPages : 0;
  int row = s.cursors[p][0];
  int column = s.cursors[p][1];
  const int columns = text_mode ? kTextColumns : kGraphicsTextColumns;
  switch (ch) {
    case kBell:
      ++s.bells;
      return;
    case kBackspace:
      if (column > 0) --column;
      break;
    case kReturn:
      column = 0;
      break;
    case kLineFeed:
      ++row;
      break;
    default:
      // In mode 0x13 the BIOS would draw the glyph from the ROM font in the given colour; this
      // machine has no ROM font, so only the cursor moves.
      if (text_mode) s.text[cell_offset(p, row, column)] = ch;
      if (++column >= columns) {
        column = 0;
        ++row;
      }
      break;
  }
  if (row >= kTextRows) {
    // The new bottom line takes the attribute of the cell under the cursor, as the BIOS does.
    if (text_mode) {
      const std::uint16_t at =
          cell_offset(p, std::min(row, kTextRows - 1), std::min(column, kTextColumns - 1));
      scroll_text_up(s, p, s.text[static_cast<std::uint16_t>(at + 1)]);
    }
    row = kTextRows - 1;
  }
  s.cursors[p] = {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)};
}

std::uint8_t Machine::video_mode() const {
  return s_->mode;
}
std::uint8_t Machine::cursor_row() const {
  return s_->cursors[0][0];
}
std::uint8_t Machine::cursor_column() const {
  return s_->cursors[0][1];
}
std::uint32_t Machine::bells() const {
  return s_->bells;
}

}  // namespace glimbor::pc
