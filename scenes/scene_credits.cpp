// The credits: rows of falling colour ramps shifted by a sine wave, the sliding title, black
// bands from top and bottom, then the credit words one after another with the music. Every
// frame is drawn afresh into BufferA; no feedback.
#include <cstdint>

#include "scenes/frame_loop.h"
#include "scenes/scenes.h"

namespace glimbor {

namespace {

constexpr std::uint8_t kWordColour = 255;
constexpr std::uint8_t kWordGrey = 60;
constexpr std::uint16_t kUpdateRate = 15000;
constexpr std::int8_t kLastStage = 11;
constexpr std::uint16_t kMaxBand = 25;
constexpr std::int16_t kRows = 200;
constexpr std::int16_t kRampColumn = 10;
constexpr std::int16_t kRampLength = 300;
constexpr std::int16_t kRowPixels = 320;
constexpr unsigned kWavePhases = 8;
constexpr int kDegrees = 360;
constexpr int kWaveShift = 5;
constexpr std::int16_t kWordY = 74;
constexpr std::uint32_t kTitleHold = 74;
constexpr std::uint32_t kTitleGone = 200;
constexpr std::int8_t kCentredShadow = 2;

void draw_word(const char* text, std::int16_t y) {
  draw_text(text, 0, y, *BufferA, kWordColour, kCentredShadow);
}

// The refresh count uncovers the ramps from the top, one more row per refresh, while band blackens
// both ends: at its limit of 25 only rows 26 to 174 can hold a ramp. The comparisons are strict,
// so row 0 is black even with band 0.
void draw_pattern(std::uint16_t band) {
  const std::uint32_t k = RetraceCounter % kWavePhases;
  for (std::int16_t r = 0; r < kRows; ++r) {
    if (static_cast<std::uint32_t>(r) < RetraceCounter && band < r && r < kRows - band) {
      // k runs through 0 to 7 with the refresh count and turns the row into degrees: row 100 with
      // k 7 gives 700, reduced to entry 340. With k 0 every row reads entry 0 and the wave is
      // flat.
      const int t = IntSin[(static_cast<std::uint32_t>(r) * k) % kDegrees] >> kWaveShift;
      draw_ramp_span(kRampColumn, r, kRampLength, t, *BufferA);
    } else {
      draw_span(0, r, kRowPixels, 0, *BufferA);
    }
  }
}

void draw_stage_words(std::int8_t stage) {
  switch (stage) {
    case 2:
      draw_word("coded by:", kWordY);
      break;
    case 3:
      draw_word("zamur", kWordY);
      break;
    case 4:
      draw_word("music by:", kWordY);
      break;
    case 5:
      draw_word("kolvering", kWordY);
      break;
    case 6:
      draw_word("a", kWordY);
      break;
    case 7:
      draw_word("lunaris", 34);
      break;
    case 8:
      draw_word("lunaris", 34);
      draw_word("sorquelen", 104);
      break;
    case 9:
      draw_word("production", kWordY);
      break;
    default:
      break;
  }
}

}  // namespace

void scene_credits() {
  fill_block(ScreenPointer->data(), 0, scene_loop::kFrameBytes);
  fill_block(BufferA->data(), 0, scene_loop::kFrameBytes);
  set_ramp_steel();
  // Has to follow the ramp, which sends 127, 127, 255 for this entry and would replace the grey.
  set_dac_entry(kWordColour, kWordGrey, kWordGrey, kWordGrey);
  music_set_update_rate(kUpdateRate);
  RetraceCounter = 0;
  flash_screen(kWordColour);

  // The first pass counts as a position change and makes this -1, so the third position seen
  // brings stage 1. After that, position changes and row thresholds take turns; the frame that
  // reaches 11 is still drawn before the loop ends.
  std::int8_t stage = -2;
  scene_loop::PositionWatch watch;
  std::uint16_t band = 0;

  while (!scene_loop::escape_down() && stage < kLastStage) {
    const MusicInfo& info = scene_loop::music_information();
    if (watch.changed(info.position)) {
      ++stage;
      if (stage == 1) flash_screen(kWordColour);
    }
    if (stage == 1 && info.row > 40) stage = 2;
    if (stage == 3 && info.row > 24) stage = 4;
    if (stage == 5 && info.row > 24) stage = 6;
    if (stage == 7 && info.row > 24) stage = 8;

    draw_pattern(band);
    const std::uint32_t count = RetraceCounter;
    if (stage < 1 && count < kTitleGone) {
      // The title rests on row 74 until the count passes it, then moves down one row per refresh
      // with the lower edge of the uncovered ramps, and is dropped at 200.
      const auto y = static_cast<std::int16_t>(count <= kTitleHold ? kTitleHold : count);
      draw_word("glimbor", y);
    }
    // Grows by one per frame, after the pattern is drawn, so a new width shows from the next
    // frame.
    if (stage == 1 && band < kMaxBand) ++band;
    draw_stage_words(stage);
    scene_counters() = {true, stage, "band", band};
    wait_retrace();
    wait_retrace();
    copy_block(ScreenPointer->data(), BufferA->data(), scene_loop::kFrameBytes);
  }
  music_set_update_rate(0);
}

}  // namespace glimbor
