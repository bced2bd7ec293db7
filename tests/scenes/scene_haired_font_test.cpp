#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "tests/scenes/scene_rig.h"

namespace glimbor::testing {
namespace {

std::vector<std::size_t> pixels_of(const Picture& p, std::uint8_t colour) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == colour) at.push_back(i);
  }
  return at;
}

// The word's column after n frame steps: 62 ... 161 up, then down to 59 and up again.
int word_x_after(int n) {
  int x = 61, dx = 1;
  for (int i = 0; i < n; ++i) {
    x += dx;
    if (x > 160 || x < 60) dx = -dx;
  }
  return x;
}

// The cube scene's closing frames leave a black background here; the screen holds colour 5.
class SceneHairedFont : public ::testing::Test {
 protected:
  void SetUp() override {
    BufferB->fill(0);
    fill_block(ScreenPointer->data(), 5, 64000);
  }
  SceneRig rig;
};

TEST_F(SceneHairedFont, HeadingHoldsThenTheFirstDrawnFrameReplacesIt) {
  auto heading = zero_buffer();
  heading->fill(5);
  const std::array<std::array<int, 3>, 7> copies = {
      {{11, 75, 0}, {10, 76, 0}, {11, 76, 0}, {9, 75, 0}, {10, 74, 0}, {9, 74, 0}, {10, 75, 255}}};
  for (const auto& c : copies) {
    draw_text("haired font!", static_cast<std::int16_t>(c[0]), static_cast<std::int16_t>(c[1]),
              *heading, static_cast<std::uint8_t>(c[2]), 0);
  }
  const Picture heading_picture = picture_of(*heading);

  const pc::Nanos start = rig.machine.now();
  pc::Nanos first_call = -1;
  int undrawn_calls = 0;
  bool heading_kept = true;
  std::vector<std::uint32_t> counter;
  std::map<std::size_t, Picture> drawn;  // the screen after each drawn frame, by its call
  rig.script([&](int call) {
    if (call == 0) first_call = rig.machine.now();
    const std::uint32_t rc = RetraceCounter;
    counter.push_back(rc);
    if (call > 0 && counter[call - 1] <= 10) {
      ++undrawn_calls;
      // Once a refresh is enough: the screen is only touched by a drawn frame.
      if (rc != counter[call - 1]) {
        heading_kept = heading_kept && picture_of(*ScreenPointer) == heading_picture;
      }
    }
    if (call > 0 && counter[call - 1] > 10 && counter[call - 1] <= 70) {
      drawn[static_cast<std::size_t>(call - 1)] = picture_of(*ScreenPointer);
    }
    if (rc > 70) rig.hold_escape();
    return music(0);
  });
  scene_haired_font();

  EXPECT_GE(first_call - start, pc::Nanos{1'500'000'000});
  EXPECT_LT(first_call - start, pc::Nanos{1'510'000'000});
  // The loop runs without waiting while the counter is 10 or less: many more calls than refreshes.
  EXPECT_GT(undrawn_calls, 100);
  EXPECT_TRUE(heading_kept);
  ASSERT_FALSE(drawn.empty());
  EXPECT_TRUE(pixels_of(drawn.begin()->second, 5).empty());
  EXPECT_TRUE(pixels_of(drawn.begin()->second, 255).empty());

  // The word rides the arcs: at counter 32 it is at the top (y 20), at 64 at the bottom (y 70).
  int checked = 0;
  for (std::size_t call = 0; call + 1 < counter.size(); ++call) {
    const std::uint32_t rc = counter[call];
    if (rc != 32 && rc != 64) continue;
    const int y = rc == 32 ? 20 : 70;
    auto expected = zero_buffer();
    draw_text("grooby!", static_cast<std::int16_t>(word_x_after(static_cast<int>(call) + 1) - 20),
              static_cast<std::int16_t>(y - 2), *expected, 100, 0);
    ASSERT_EQ(drawn.count(call), 1u);
    EXPECT_EQ(pixels_of(drawn[call], 100), pixels_of(picture_of(*expected), 100))
        << "counter " << rc;
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

// Every drawn frame is the background from BufferB, the three chains (anchored top-left, top-right
// and at the centre with whole-velocity moves) in 250, 220 and 190, and the word in 100; the
// chains move once per loop pass, drawn or not.
TEST_F(SceneHairedFont, DrawnFramesShowTheChainsAndTheWordOverBufferB) {
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    (*BufferB)[i] = static_cast<std::uint8_t>(1 + (i / 320 + i % 320) % 80);
  }
  const auto background = copy_buffer(*BufferB);
  std::vector<std::uint32_t> counter;
  std::map<std::size_t, Picture> drawn;  // the screen after a drawn frame, by its call
  rig.script([&](int call) {
    const std::uint32_t rc = RetraceCounter;
    counter.push_back(rc);
    if (call > 0 && counter[call - 1] > 10 && drawn.size() < 3) {
      drawn[static_cast<std::size_t>(call - 1)] = picture_of(*ScreenPointer);
    }
    if (drawn.size() == 3) rig.hold_escape();
    return music(0);
  });
  scene_haired_font();
  ASSERT_EQ(drawn.size(), 3u);

  std::array<Chain, 3> chains;
  for (Chain& c : chains) construct_chain_default(&c);
  reset_chain(&chains[0], 0, 0);
  reset_chain(&chains[1], 319, 0);
  set_chain_shift(&chains[2], 0);
  build_sin_cos_tables(1);
  const std::size_t last = drawn.rbegin()->first;
  std::int16_t x = 61, dx = 1;
  for (std::size_t call = 0; call <= last; ++call) {
    const auto theta = static_cast<std::uint8_t>(2 * (counter[call] % 256));
    const auto y =
        static_cast<std::int16_t>(70 - std::abs(static_cast<int>(50.0 * SinTable[theta])));
    x = static_cast<std::int16_t>(x + dx);
    if (x > 160 || x < 60) dx = static_cast<std::int16_t>(-dx);
    for (Chain& c : chains) {
      set_chain_leader(&c, x, y);
      update_chain(&c);
    }
    if (drawn.count(call) == 0) continue;
    auto expected = copy_buffer(*background);
    draw_chain(&chains[0], 0, static_cast<std::int8_t>(250), *expected);
    draw_chain(&chains[1], 0, static_cast<std::int8_t>(220), *expected);
    draw_chain(&chains[2], 0, static_cast<std::int8_t>(190), *expected);
    draw_text("grooby!", static_cast<std::int16_t>(x - 20), static_cast<std::int16_t>(y - 2),
              *expected, 100, 0);
    EXPECT_EQ(drawn[call], picture_of(*expected)) << "call " << call;
  }
}

// Four changes of position after the first; then the first frame that starts left of 70 ends
// the scene. Positions 1-3 come at calls 100-102, 4 at call 103: the word is at 158 there and
// first below 70 after 192 steps.
TEST_F(SceneHairedFont, EndsInStageFourOnceTheWordIsAtTheLeft) {
  rig.script([](int call) {
    return music(static_cast<std::uint16_t>(call < 100 ? 0 : std::min(call - 99, 4)));
  });
  scene_haired_font();
  EXPECT_EQ(word_x_after(192), 69);
  EXPECT_EQ(rig.calls(), 193);
}

TEST_F(SceneHairedFont, NeverEndsBelowStageFour) {
  rig.script([&](int call) {
    if (call == 5000) rig.hold_escape();
    return music(static_cast<std::uint16_t>(std::min(call, 3)));
  });
  scene_haired_font();
  EXPECT_EQ(rig.calls(), 5001);
}

}  // namespace
}  // namespace glimbor::testing
