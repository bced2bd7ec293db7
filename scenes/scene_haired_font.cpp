// The haired font: an outlined heading over the last picture, then "grooby!" bouncing along
// arcs with three follower chains trailing behind it like hairs, over BufferB's background.
#include <array>
#include <cstdint>

#include "scenes/frame_loop.h"
#include "scenes/scenes.h"

namespace glimbor {

namespace {

constexpr std::uint16_t kHoldMs = 1500;
constexpr std::uint16_t kUpdateRate = 7000;
constexpr std::int8_t kLastStage = 4;
constexpr std::int16_t kEndBeforeX = 70;
constexpr std::int16_t kTurnLow = 60;
constexpr std::int16_t kTurnHigh = 160;
constexpr std::int16_t kArcBase = 70;
constexpr double kArcHeight = 50.0;
constexpr std::uint32_t kUndrawnRefreshes = 10;
constexpr std::uint8_t kConnectedLines = 0;
constexpr std::uint8_t kWordColour = 100;

struct Offset {
  std::int16_t x, y;
  std::uint8_t colour;
};
// Six dark copies around the word (not right-and-up, not left-and-down), then the word.
constexpr std::array<Offset, 7> kHeading = {
    {{11, 75, 0}, {10, 76, 0}, {11, 76, 0}, {9, 75, 0}, {10, 74, 0}, {9, 74, 0}, {10, 75, 255}}};

}  // namespace

void scene_haired_font() {
  std::array<Chain, 3> chains;
  for (Chain& c : chains) construct_chain_default(&c);
  reset_chain(&chains[0], 0, 0);
  reset_chain(&chains[1], 319, 0);
  set_chain_shift(&chains[2], 0);
  build_sin_cos_tables(1);
  for (const Offset& o : kHeading) draw_text("haired font!", o.x, o.y, *ScreenPointer, o.colour, 0);
  delay_ms(kHoldMs);
  set_ramp_steel();
  music_set_update_rate(kUpdateRate);
  RetraceCounter = 0;

  std::int8_t stage = -1;
  scene_loop::PositionWatch watch;
  std::int16_t x = 61;
  std::int16_t dx = 1;

  while (!scene_loop::escape_down()) {
    if (watch.changed(scene_loop::music_information().position)) ++stage;
    if (stage >= kLastStage && x < kEndBeforeX) break;

    const auto theta = static_cast<std::uint8_t>(2 * (RetraceCounter % 256));
    const auto lift = scene_loop::to_coordinate(kArcHeight * SinTable[theta]);
    const auto y = static_cast<std::int16_t>(kArcBase - abs_value(lift));
    x = static_cast<std::int16_t>(x + dx);
    if (x > kTurnHigh || x < kTurnLow) dx = static_cast<std::int16_t>(-dx);
    for (Chain& c : chains) {
      set_chain_leader(&c, x, y);
      update_chain(&c);
    }
    // The first refreshes only move the chains, as often as the loop runs.
    if (RetraceCounter <= kUndrawnRefreshes) continue;

    copy_block(BufferA->data(), BufferB->data(), scene_loop::kFrameBytes);
    for (std::size_t k = 0; k < chains.size(); ++k) {
      const auto colour = static_cast<std::int8_t>(250 - 30 * static_cast<int>(k));
      draw_chain(&chains[k], kConnectedLines, colour, *BufferA);
    }
    draw_text("grooby!", static_cast<std::int16_t>(x - 20), static_cast<std::int16_t>(y - 2),
              *BufferA, kWordColour, 0);
    scene_counters() = {true, stage, "x", x};
    wait_retrace();
    copy_block(ScreenPointer->data(), BufferA->data(), scene_loop::kFrameBytes);
  }
}

}  // namespace glimbor
