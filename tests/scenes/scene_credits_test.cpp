#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/scenes/scene_rig.h"

namespace glimbor::testing {
namespace {

struct Word {
  const char* text;
  std::int16_t y;
};

Picture words_on_black(std::initializer_list<Word> words) {
  auto buf = zero_buffer();
  for (const Word& w : words) draw_text(w.text, 0, w.y, *buf, 255, 2);
  return picture_of(*buf);
}

bool black_row(const Picture& p, int row) {
  return std::all_of(p.begin() + 320 * row, p.begin() + 320 * (row + 1),
                     [](std::uint8_t v) { return v == 0; });
}

bool ramp_row(const Picture& p, int row, int first_colour) {
  for (int x = 0; x < 320; ++x) {
    const int expected = (x < 10 || x >= 310) ? 0 : (first_colour - (x - 10)) & 255;
    if (p[320 * row + x] != expected) return false;
  }
  return true;
}

// The counter is held at 0 (no pattern row shows) so that each frame is its words on black.
TEST(SceneCredits, CreditWordsFollowTheMusic) {
  SceneRig rig;
  struct Step {
    MusicInfo music;
    Picture shows;
  };
  const std::vector<Step> steps = {
      {music(0, 0), words_on_black({{"glimbor", 74}})},
      {music(1, 0), words_on_black({{"glimbor", 74}})},
      {music(2, 40), words_on_black({})},
      {music(2, 41), words_on_black({{"coded by:", 74}})},
      {music(3, 24), words_on_black({{"zamur", 74}})},
      {music(3, 25), words_on_black({{"music by:", 74}})},
      {music(4, 24), words_on_black({{"kolvering", 74}})},
      {music(4, 25), words_on_black({{"a", 74}})},
      {music(5, 24), words_on_black({{"lunaris", 34}})},
      {music(5, 25), words_on_black({{"lunaris", 34}, {"sorquelen", 104}})},
      {music(6, 0), words_on_black({{"production", 74}})},
      {music(7, 0), words_on_black({})},
      {music(8, 0), words_on_black({})},
  };
  std::vector<Picture> screens;
  rig.script([&](int call) {
    screens.push_back(picture_of(*ScreenPointer));
    RetraceCounter = 0;
    return steps[std::min<std::size_t>(call / 2, steps.size() - 1)].music;
  });
  scene_credits();
  // The last step's first frame reaches stage 11, is drawn and ends the scene.
  ASSERT_EQ(rig.calls(), 2 * static_cast<int>(steps.size()) - 1);
  screens.push_back(picture_of(*ScreenPointer));
  for (int frame = 0; frame + 1 < static_cast<int>(screens.size()); ++frame) {
    Picture shown = screens[frame + 1];
    if (frame == 4) {
      // The flash entering stage 1 lets two refreshes pass: row 1 shows the pattern (k = 2).
      EXPECT_TRUE(ramp_row(shown, 1, 0));
      std::fill_n(shown.begin() + 320, 320, 0);
    }
    EXPECT_EQ(shown, steps[frame / 2].shows) << "frame " << frame;
  }
  // One flash at the set-up, one on entering stage 1; each stays up until the next frame.
  int flashes = 0;
  for (std::size_t i = 0; i < rig.presented.size(); ++i) {
    const auto white = [&](std::size_t k) {
      return rig.presented[k].uniform && rig.presented[k].first_pixel == 255;
    };
    if (white(i) && (i == 0 || !white(i - 1))) ++flashes;
  }
  EXPECT_EQ(flashes, 2);
  EXPECT_EQ(rig.machine.dac()[3 * 255], 60);
}

// Stage -1: the pattern grows down with the counter and the title slides below it.
TEST(SceneCredits, PatternRowsAppearWithTheCounter) {
  SceneRig rig;
  std::vector<Picture> screens;
  std::vector<std::uint32_t> counter;
  rig.script([&](int) {
    screens.push_back(picture_of(*ScreenPointer));
    counter.push_back(RetraceCounter);
    if (RetraceCounter >= 202) rig.hold_escape();
    return music(0, 0);
  });
  scene_credits();
  screens.push_back(picture_of(*ScreenPointer));
  int checked = 0;
  for (std::size_t call = 0; call < counter.size(); ++call) {
    const std::uint32_t rc = counter[call];
    const Picture& shown = screens[call + 1];
    EXPECT_TRUE(black_row(shown, 0));
    if (rc == 48) {  // k = 0: every ramp row starts at colour 0
      for (int r = 1; r < 48; ++r) EXPECT_TRUE(ramp_row(shown, r, 0)) << r;
      ++checked;
    }
    if (rc == 50) {  // k = 2: row 45 starts at IntSin[90] >> 5
      EXPECT_TRUE(ramp_row(shown, 45, 7));
      for (int r = 50; r < 74; ++r) EXPECT_TRUE(black_row(shown, r)) << r;
      for (int r = 126; r < 200; ++r) EXPECT_TRUE(black_row(shown, r)) << r;
      ++checked;
    }
    if (rc == 150 || rc == 74) {  // the title just below the pattern
      auto title = zero_buffer();
      draw_text("glimbor", 0, static_cast<std::int16_t>(rc), *title, 255, 2);
      const Picture t = picture_of(*title);
      const std::size_t from = 320 * rc;
      EXPECT_TRUE(std::equal(t.begin() + from, t.end(), shown.begin() + from)) << rc;
      ++checked;
    }
    if (rc == 200) {
      for (int r = 1; r < 200; ++r) ASSERT_FALSE(black_row(shown, r)) << r;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 5);
}

// Stage 1 narrows the picture by one row at each end per frame, up to 25; each frame draws with
// the band as the frame before left it.
TEST(SceneCredits, BandsGrowInStageOne) {
  SceneRig rig;
  std::vector<Picture> screens;
  rig.script([&](int call) {
    screens.push_back(picture_of(*ScreenPointer));
    RetraceCounter = 300;  // every row between the bands shows the pattern
    if (call == 34) rig.hold_escape();
    return music(static_cast<std::uint16_t>(std::min(call, 2)), 0);
  });
  scene_credits();
  screens.push_back(picture_of(*ScreenPointer));
  for (int frame = 2; frame <= 34; ++frame) {
    const int band = std::min(frame - 2, 25);
    const Picture& shown = screens[frame + 1];
    for (int r = 0; r < 200; ++r) {
      const bool inside = band < r && r < 200 - band;
      ASSERT_EQ(black_row(shown, r), !inside) << "frame " << frame << " row " << r;
    }
  }
}

TEST(SceneCredits, EscapeHeldAtStartLeavesTheFlash) {
  SceneRig rig;
  rig.script([](int) { return music(0, 0); });
  rig.hold_escape();
  scene_credits();
  EXPECT_EQ(rig.calls(), 0);
  EXPECT_EQ(picture_of(*ScreenPointer), Picture(kFramePixels, 255));
  EXPECT_EQ(picture_of(*BufferA), Picture(kFramePixels, 0));
}

}  // namespace
}  // namespace glimbor::testing
