#include <gtest/gtest.h>

#include <vector>

#include "host/common/escape_control.h"

namespace glimbor::host {
namespace {

pc::Frame frame_at(std::uint64_t number, pc::Nanos time) {
  pc::Frame f;
  f.number = number;
  f.time = time;
  return f;
}

TEST(EscapeControl, PassesKeysUntilEscapeIsHeldThenKeepsItDown) {
  std::vector<std::uint8_t> sent;
  EscapeControl escape([&](std::uint8_t s) { sent.push_back(s); }, std::nullopt, std::nullopt);
  escape.new_frame();
  escape.key(0x01);
  escape.new_frame();
  escape.key(0x81);
  escape.at_frame(frame_at(100000, 1'000'000'000'000));  // no limits: nothing happens
  escape.hold();
  escape.hold();
  escape.key(0x81);  // a release after the hold must not lift the key
  escape.key(0x01);
  EXPECT_TRUE(escape.held());
  EXPECT_EQ(sent, (std::vector<std::uint8_t>{0x01, 0x81, 0x01}));
}

TEST(EscapeControl, ATapWithinOneFrameShowsThePressForAFrame) {
  std::vector<std::uint8_t> sent;
  EscapeControl escape([&](std::uint8_t s) { sent.push_back(s); }, std::nullopt, std::nullopt);
  escape.new_frame();
  escape.key(0x01);
  escape.key(0x81);  // released before the show could see the press
  EXPECT_EQ(sent, std::vector<std::uint8_t>{0x01});
  escape.new_frame();
  EXPECT_EQ(sent, (std::vector<std::uint8_t>{0x01, 0x81}));

  // Press and release in different frames pass at once.
  escape.new_frame();
  escape.key(0x01);
  escape.new_frame();
  escape.key(0x81);
  EXPECT_EQ(sent, (std::vector<std::uint8_t>{0x01, 0x81, 0x01, 0x81}));

  // A waiting release is dropped once Escape is held.
  escape.new_frame();
  escape.key(0x01);
  escape.key(0x81);
  escape.hold();
  escape.new_frame();
  EXPECT_EQ(sent, (std::vector<std::uint8_t>{0x01, 0x81, 0x01, 0x81, 0x01, 0x01}));
}

TEST(EscapeControl, HoldsFromTheGivenFrameOrShowTime) {
  struct Case {
    std::optional<std::uint64_t> frame;
    std::optional<double> seconds;
    std::uint64_t first_held_frame;
  };
  // Frames 0, 1, 2, ... come every 1/70 s here.
  const Case cases[] = {{0, std::nullopt, 0},
                        {140, std::nullopt, 140},
                        {std::nullopt, 2.0, 140},
                        {std::nullopt, 0.0, 0},
                        {500, 1.0, 70}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> sent;
    EscapeControl escape([&](std::uint8_t s) { sent.push_back(s); }, c.frame, c.seconds);
    std::uint64_t held_at = 0;
    for (std::uint64_t n = 0; n < 1000 && !escape.held(); ++n) {
      escape.at_frame(frame_at(n, static_cast<pc::Nanos>(n) * 1'000'000'000 / 70));
      held_at = n;
    }
    EXPECT_EQ(held_at, c.first_held_frame);
    EXPECT_EQ(sent, std::vector<std::uint8_t>{0x01});
  }
}

}  // namespace
}  // namespace glimbor::host
