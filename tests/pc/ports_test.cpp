#include <gtest/gtest.h>

#include "pc/pc.h"

namespace glimbor::pc {
namespace {

TEST(Ports, DacWritesAndReadsAdvanceEveryThirdComponentAndKeepSixBits) {
  Machine m(TimeKind::virtual_);
  m.out(kPortDacWriteIndex, 255);  // the index wraps to 0 after entry 255
  const std::uint8_t written[] = {1, 64 + 2, 255, 10, 11, 12};
  for (std::uint8_t v : written) m.out(kPortDacData, v);
  EXPECT_EQ(m.dac()[765], 1);
  EXPECT_EQ(m.dac()[766], 2);
  EXPECT_EQ(m.dac()[767], 63);
  EXPECT_EQ(m.dac()[0], 10);
  EXPECT_EQ(m.in(kPortDacWriteIndex), 1);

  m.out(kPortDacReadIndex, 255);
  const std::uint8_t expected[] = {1, 2, 63, 10, 11, 12};
  for (std::uint8_t v : expected) EXPECT_EQ(m.in(kPortDacData), v);
}

TEST(Ports, UnconnectedPortsReadAllOnes) {
  Machine m(TimeKind::virtual_);
  for (int port : {0x0000, 0x0201, 0x0378, 0x03C5, 0xFFFF}) {
    EXPECT_EQ(m.in(static_cast<std::uint16_t>(port)), 0xFF) << port;
  }
}

TEST(Ports, KeyboardPortLatchesTheLastScanCode) {
  Machine m(TimeKind::virtual_);
  m.key_event(kScanEscape);
  EXPECT_EQ(m.in(kPortKeyboardData), kScanEscape);
  EXPECT_EQ(m.in(kPortKeyboardData), kScanEscape);  // stays until the next event
  m.key_event(kScanEscape | kScanRelease);
  EXPECT_EQ(m.in(kPortKeyboardData), 0x81);
}

TEST(Ports, StatusReadResetsTheAttributeFlipFlop) {
  Machine m(TimeKind::virtual_);
  m.out(kPortAttribute, 0x31);  // flip-flop now expects data
  m.in(kPortInputStatus);       // back to the address state
  m.out(kPortAttribute, 0x31);
  m.out(kPortAttribute, 9);
  EXPECT_EQ(m.border_colour(), 9);
  // Without a reset the next address write lands as data in the current register.
  m.out(kPortAttribute, 0x31);
  m.out(kPortAttribute, 4);
  m.out(kPortAttribute, 0x31);
  EXPECT_EQ(m.border_colour(), 4);
}

TEST(Ports, TimerTakesTheDivisorLowByteThenHighByte) {
  Machine m(TimeKind::virtual_);
  m.out(kPortTimerCommand, 0x36);
  m.out(kPortTimerChannel0, 0x34);
  EXPECT_EQ(m.timer_divisor(), 0);  // half loaded: not yet in effect
  m.out(kPortTimerChannel0, 0x12);
  EXPECT_EQ(m.timer_divisor(), 0x1234);
  m.out(kPortTimerCommand, 0x80);  // channel 2: leaves channel 0 alone
  m.out(kPortTimerChannel0, 0x78);
  m.out(kPortTimerChannel0, 0x56);
  EXPECT_EQ(m.timer_divisor(), 0x5678);
}

}  // namespace
}  // namespace glimbor::pc
