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

constexpr pc::Nanos kMs = 1'000'000;

struct Recorder {
  std::vector<std::uint8_t> sent;
  EscapeControl escape{[this](std::uint8_t s) { sent.push_back(s); }, std::nullopt, std::nullopt};
  void frame(pc::Nanos wall) { escape.at_frame(frame_at(0, 0), wall); }
};

// A tap reaches the port when the key comes up and is taken back when the scene ends, so only
// the current scene's check sees it; the next tap works the same way.
TEST(EscapeControl, ATapEndsTheCurrentSceneOnly) {
  Recorder r;
  r.escape.escape_pressed(0);
  r.frame(100 * kMs);
  EXPECT_TRUE(r.sent.empty());  // undecided while the key is down
  r.escape.escape_released(180 * kMs);
  EXPECT_EQ(r.sent, std::vector<std::uint8_t>{0x01});
  EXPECT_TRUE(r.escape.tapped());
  r.frame(300 * kMs);
  r.escape.scene_ended();
  r.escape.scene_ended();
  EXPECT_EQ(r.sent, (std::vector<std::uint8_t>{0x01, 0x81}));
  EXPECT_FALSE(r.escape.held());

  r.escape.tap();  // Page Down
  r.escape.tap();  // again before the scene has ended: nothing more
  r.escape.scene_ended();
  EXPECT_EQ(r.sent, (std::vector<std::uint8_t>{0x01, 0x81, 0x01, 0x81}));
}

// Held for a quarter of a second, Escape goes down for good: releases, taps and scene ends no
// longer lift it.
TEST(EscapeControl, AHoldStaysDown) {
  for (bool frames_meanwhile : {true, false}) {
    Recorder r;
    r.escape.escape_pressed(10 * kMs);
    if (frames_meanwhile) {
      r.frame(259 * kMs);
      EXPECT_TRUE(r.sent.empty());
      r.frame(260 * kMs);
      EXPECT_EQ(r.sent, std::vector<std::uint8_t>{0x01});
    }
    r.escape.escape_released(400 * kMs);
    r.escape.scene_ended();
    r.escape.tap();
    r.escape.escape_pressed(500 * kMs);
    r.escape.escape_released(510 * kMs);
    r.escape.scene_ended();
    EXPECT_TRUE(r.escape.held()) << frames_meanwhile;
    EXPECT_TRUE(r.escape.held_by_key()) << frames_meanwhile;
    EXPECT_EQ(r.sent, std::vector<std::uint8_t>{0x01}) << frames_meanwhile;
  }
}

// A hold while a tap's press is on the port keeps it there.
TEST(EscapeControl, AHoldAfterATapKeepsThePress) {
  Recorder r;
  r.escape.tap();
  r.escape.hold();
  r.escape.scene_ended();
  EXPECT_EQ(r.sent, std::vector<std::uint8_t>{0x01});
  EXPECT_FALSE(r.escape.held_by_key());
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
    std::optional<pc::Nanos> max_time;
    if (c.seconds) max_time = static_cast<pc::Nanos>(*c.seconds * 1e9);
    EscapeControl escape([&](std::uint8_t s) { sent.push_back(s); }, c.frame, max_time);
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
