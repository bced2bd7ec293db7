// The BIOS video and DOS services the layer offers.
#include "hal/hal.h"

namespace glimbor {

namespace {

constexpr std::uint8_t kDisplayPage0 = 0;
constexpr std::uint8_t kFirstSignExtendedMode = 0x80;

}  // namespace

void set_video_mode(std::uint8_t mode) {
  // The function number is the sign extension of the mode byte: from 0x80 on it would be
  // function 0xFF, which the video BIOS does not have, so nothing happens.
  if (mode >= kFirstSignExtendedMode) return;
  machine().bios_set_mode(mode);
}

void set_cursor(std::uint8_t column, std::uint8_t row) {
  machine().bios_set_cursor(kDisplayPage0, row, column);
}

void print_at(std::uint8_t column, std::uint8_t row, const char* text, std::uint16_t page_colour,
              std::uint16_t last) {
  set_cursor(column, row);
  const auto page = static_cast<std::uint8_t>(page_colour >> 8);
  const auto colour = static_cast<std::uint8_t>(page_colour & 0xFF);
  // last is the index of the last character: last + 1 of them, 65536 when last is 0xFFFF.
  for (std::uint16_t i = 0;; ++i) {
    machine().bios_teletype(static_cast<std::uint8_t>(text[i]), page, colour);
    if (i == last) break;
  }
}

std::uint16_t read_key() {
  return machine().dos_read_char();
}

void exit_to_dos(std::uint8_t code) {
  machine().dos_exit(code);
}

}  // namespace glimbor
