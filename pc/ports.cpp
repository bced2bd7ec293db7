// The I/O ports: keyboard data, VGA input status, attribute controller and DAC, interval timer.
#include "pc/machine_state.h"
#include "pc/retrace_timing.h"

namespace glimbor::pc {

namespace {

constexpr std::uint16_t kPortAttributeRead = 0x3C1;
constexpr std::uint8_t kAttributeIndexMask = 0x1F;
constexpr std::uint8_t kUnconnected = 0xFF;
constexpr int kPitChannelShift = 6;
constexpr int kPitAccessShift = 4;
constexpr std::uint8_t kPitAccessMask = 3;
constexpr std::uint8_t kPitAccessLatch = 0;
constexpr std::uint8_t kPitAccessLow = 1;
constexpr std::uint8_t kPitAccessHigh = 2;

// Bit 3 of the input status register. A read that would repeat the previous answer first waits
// for the next edge, so a polling loop sleeps instead of spinning. A real-time machine that fell
// behind takes the wall clock's time, which may jump past the short retrace: the read then still
// reports the edge it missed before the present state, so wait loops see every edge.
std::uint8_t read_input_status(Machine::State& s) {
  s.attribute_data_next = false;
  std::int64_t edges = edges_through(clock_now(s));
  if (s.status_read_before && edges == s.status_edges_reported && s.handler_depth == 0) {
    clock_wait_until(s, edge_time(edges));
    edges = edges_through(clock_now(s));
  }
  const std::int64_t missed = edges - s.status_edges_reported;
  bool in_retrace = false;
  if (s.kind == TimeKind::real && s.status_read_before && missed >= 1 && missed <= 2) {
    in_retrace = in_retrace_after(s.status_edges_reported);
    ++s.status_edges_reported;
  } else {
    in_retrace = in_retrace_after(edges - 1);
    s.status_edges_reported = edges;
  }
  s.status_read_before = true;
  return in_retrace ? kStatusRetrace : 0;
}

void write_attribute(Machine::State& s, std::uint8_t value) {
  if (s.attribute_data_next) {
    s.attribute[s.attribute_address & kAttributeIndexMask] = value;
  } else {
    s.attribute_address = value;  // bit 5 (kAttributeDisplayEnabled) lets the picture through
  }
  s.attribute_data_next = !s.attribute_data_next;
}

void write_timer_command(Machine::State& s, std::uint8_t value) {
  const int channel = value >> kPitChannelShift;
  const std::uint8_t access = (value >> kPitAccessShift) & kPitAccessMask;
  if (channel != 0 || access == kPitAccessLatch) return;  // only channel 0 is wired to anything
  s.pit_command = value;
  s.pit_high_next = false;
}

void write_timer_data(Machine::State& s, std::uint8_t value) {
  switch ((s.pit_command >> kPitAccessShift) & kPitAccessMask) {
    case kPitAccessLow:
      s.pit_divisor = value;
      break;
    case kPitAccessHigh:
      s.pit_divisor = static_cast<std::uint16_t>(value << 8);
      break;
    default:  // low byte, then high byte
      if (!s.pit_high_next) {
        s.pit_low = value;
      } else {
        s.pit_divisor = static_cast<std::uint16_t>(s.pit_low | value << 8);
      }
      s.pit_high_next = !s.pit_high_next;
      break;
  }
}

}  // namespace

std::uint8_t Machine::in(std::uint16_t port) {
  State& s = *s_;
  clock_port_access(s);
  switch (port) {
    case kPortKeyboardData:
      return s.keyboard_latch;
    case kPortInputStatus:
      return read_input_status(s);
    case kPortAttribute:
      return s.attribute_address;
    case kPortAttributeRead:
      return s.attribute[s.attribute_address & kAttributeIndexMask];
    case kPortDacReadIndex:
      return s.dac.state();
    case kPortDacWriteIndex:
      return s.dac.write_index();
    case kPortDacData:
      return s.dac.read_data();
    default:
      return kUnconnected;
  }
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
  State& s = *s_;
  clock_port_access(s);
  switch (port) {
    case kPortAttribute:
      write_attribute(s, value);
      break;
    case kPortDacReadIndex:
      s.dac.set_read_index(value);
      break;
    case kPortDacWriteIndex:
      s.dac.set_write_index(value);
      break;
    case kPortDacData:
      s.dac.write_data(value);
      break;
    case kPortTimerCommand:
      write_timer_command(s, value);
      break;
    case kPortTimerChannel0:
      write_timer_data(s, value);
      break;
    default:
      break;  // nothing listens
  }
}

}  // namespace glimbor::pc
