// Port access and the VGA and timer routines built on it.
#include "hal/hal.h"

namespace glimbor {

namespace {

constexpr std::uint8_t kTimerChannel0SquareWave = 0x36;   // channel 0, low then high, mode 3
constexpr std::uint8_t kAttributeOverscanEnabled = 0x31;  // register 0x11 | display enabled

}  // namespace

std::uint16_t read_port(std::uint16_t port) {
  return machine().in(port);
}

void write_port(std::uint16_t port, std::uint8_t value) {
  machine().out(port, value);
}

void wait_retrace() {
  while ((read_port(pc::kPortInputStatus) & pc::kStatusRetrace) == 0) {
  }
  while ((read_port(pc::kPortInputStatus) & pc::kStatusRetrace) != 0) {
  }
}

void set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  write_port(pc::kPortDacWriteIndex, index);
  write_port(pc::kPortDacData, red);
  write_port(pc::kPortDacData, green);
  write_port(pc::kPortDacData, blue);
}

void set_timer_rate(std::uint16_t divisor) {
  // No timer interrupt may see a half-loaded divisor.
  machine().set_interrupts_enabled(false);
  write_port(pc::kPortTimerCommand, kTimerChannel0SquareWave);
  write_port(pc::kPortTimerChannel0, static_cast<std::uint8_t>(divisor & 0xFF));
  write_port(pc::kPortTimerChannel0, static_cast<std::uint8_t>(divisor >> 8));
  machine().set_interrupts_enabled(true);
}

void set_border_colour(std::uint8_t colour) {
  read_port(pc::kPortInputStatus);  // the attribute flip-flop to the address state
  write_port(pc::kPortAttribute, kAttributeOverscanEnabled);
  write_port(pc::kPortAttribute, colour);
}

}  // namespace glimbor
