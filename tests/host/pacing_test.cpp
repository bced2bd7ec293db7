// Frame pacing as a unit: the automatic choice, and the presents each mode picks for a run of
// the show's frames on displays of several refresh rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "host/common/pacing.h"

namespace glimbor::host {
namespace {

constexpr pc::Nanos kMargin = 2'000'000;

struct ChoiceCase {
  double hz;
  bool variable;
  bool mode_70;
  Pacing expected;
};

class AutomaticPacing : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(AutomaticPacing, FollowsTheDisplay) {
  const ChoiceCase& c = GetParam();
  const PacingChoice choice = choose_pacing(Pacing::automatic, c.hz, c.variable, c.mode_70);
  EXPECT_EQ(choice.pacing, c.expected) << c.hz << ": " << choice.reason;
  EXPECT_FALSE(choice.reason.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, AutomaticPacing,
    ::testing::Values(
        ChoiceCase{60, false, false, Pacing::blend}, ChoiceCase{59.94, false, false, Pacing::blend},
        ChoiceCase{70, false, false, Pacing::exact},  // within 0.5 %
        ChoiceCase{70.3, false, false, Pacing::exact},
        ChoiceCase{71, false, false, Pacing::blend},  // 1.3 % off
        ChoiceCase{140.17, false, false, Pacing::exact},
        ChoiceCase{144, false, false, Pacing::blend}, ChoiceCase{240, false, false, Pacing::vsync},
        ChoiceCase{60, true, false, Pacing::exact}, ChoiceCase{60, false, true, Pacing::exact},
        ChoiceCase{0, false, false, Pacing::vsync}));

TEST(ExplicitPacing, IsKept) {
  for (Pacing p : {Pacing::exact, Pacing::vsync, Pacing::blend}) {
    EXPECT_EQ(choose_pacing(p, 60, false, false).pacing, p);
  }
}

// The show's frames as the window receives them, and the presents of a display that refreshes
// every display_period from a phase on, over ten seconds.
struct DisplayRun {
  std::vector<FrameStamp> frames;
  std::vector<Present> presents;
  std::vector<pc::Nanos> present_times;
  Pacer pacer;
};

// brightness: each frame's, by number (unset: all dark).
DisplayRun run_display(Pacing pacing, double display_hz, pc::Nanos phase = 3'000'000,
                       const std::function<std::uint8_t(std::uint64_t)>& brightness = {}) {
  DisplayRun r{{}, {}, {}, Pacer(pacing, kMargin)};
  const auto period = static_cast<pc::Nanos>(std::llround(1e9 / display_hz));
  std::uint64_t next = 0;
  for (pc::Nanos t = phase; t < 10'000'000'000; t += period) {
    // Field k's frame is received once the field has been drawn.
    while (pc::retrace_start(static_cast<std::int64_t>(next) + 1) <= t) {
      r.frames.push_back({next, pc::retrace_end(static_cast<std::int64_t>(next)),
                          brightness ? brightness(next) : std::uint8_t{0}});
      ++next;
    }
    if (auto p = r.pacer.at(t, r.frames)) {
      r.presents.push_back(*p);
      r.present_times.push_back(t);
    }
  }
  return r;
}

TEST(ExactPacing, PresentsEveryFrameOnceAtItsOwnTime) {
  for (double hz : {70.086, 140.172}) {
    const DisplayRun r = run_display(Pacing::exact, hz);
    ASSERT_GT(r.presents.size(), 690u) << hz;
    for (std::size_t i = 1; i < r.presents.size(); ++i) {
      EXPECT_EQ(r.presents[i].first, r.presents[i - 1].first + 1) << hz << " present " << i;
      EXPECT_EQ(r.presents[i].weight, 0u);
    }
    EXPECT_EQ(r.pacer.dropped(), 0u);
    EXPECT_EQ(r.pacer.repeated(), 0u);
    EXPECT_EQ(r.pacer.shown(), r.presents.size());
  }
  // Woken exactly when each frame is due, as the window does without a refresh to wait for.
  Pacer pacer(Pacing::exact, kMargin);
  std::vector<FrameStamp> frames;
  for (std::int64_t k = 0; k < 100; ++k)
    frames.push_back({static_cast<std::uint64_t>(k), pc::retrace_end(k)});
  std::uint64_t expected = 0;
  while (auto due = pacer.next_due(frames)) {
    if (expected == frames.size()) break;
    EXPECT_EQ(*due,
              pc::retrace_end(static_cast<std::int64_t>(expected)) + kContentPeriod + kMargin);
    const auto p = pacer.at(*due, frames);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->first, expected++);
  }
  EXPECT_EQ(expected, frames.size());
}

TEST(VsyncPacing, At60HzDropsOneFrameInSevenEvenly) {
  const DisplayRun r = run_display(Pacing::vsync, 60.0);
  ASSERT_GT(r.presents.size(), 590u);
  std::vector<std::uint64_t> drops;
  for (std::size_t i = 1; i < r.presents.size(); ++i) {
    const std::uint64_t step = r.presents[i].first - r.presents[i - 1].first;
    ASSERT_TRUE(step == 1 || step == 2) << "present " << i;  // every refresh a new frame
    if (step == 2) drops.push_back(r.presents[i].first - 1);
  }
  // 70.086 - 60 frames a second are never shown, one every 6.95 frames.
  EXPECT_NEAR(static_cast<double>(drops.size()), 10.086 * 10, 2.0);
  for (std::size_t i = 1; i < drops.size(); ++i) {
    const std::uint64_t gap = drops[i] - drops[i - 1];
    EXPECT_TRUE(gap == 6 || gap == 7) << "drops at " << drops[i - 1] << " and " << drops[i];
  }
  EXPECT_EQ(r.pacer.dropped(), drops.size());
  EXPECT_EQ(r.pacer.repeated(), 0u);
}

// A flash of one frame where vsync would pass over it is shown a refresh late, the frame after
// it passed over instead; a change that stays, or a flash too faint, moves nothing.
TEST(VsyncPacing, AFlashOfOneFrameIsNeverPassedOver) {
  const DisplayRun plain = run_display(Pacing::vsync, 60.0);
  std::vector<std::uint64_t> passed;
  for (std::size_t i = 1; i < plain.presents.size(); ++i) {
    if (plain.presents[i].first == plain.presents[i - 1].first + 2) {
      passed.push_back(plain.presents[i].first - 1);
    }
  }
  ASSERT_GT(passed.size(), 10u);
  const std::uint64_t flash = passed[5];
  const auto shown = [](const DisplayRun& r, std::uint64_t frame) {
    return std::any_of(r.presents.begin(), r.presents.end(),
                       [frame](const Present& p) { return p.first == frame; });
  };
  const DisplayRun bright = run_display(Pacing::vsync, 60.0, 3'000'000, [&](std::uint64_t n) {
    return n == flash ? std::uint8_t{200} : std::uint8_t{100};
  });
  EXPECT_TRUE(shown(bright, flash));
  EXPECT_FALSE(shown(bright, flash + 1));
  EXPECT_EQ(bright.pacer.dropped(), plain.pacer.dropped());
  const DisplayRun dark = run_display(Pacing::vsync, 60.0, 3'000'000, [&](std::uint64_t n) {
    return n == flash ? std::uint8_t{0} : std::uint8_t{kFlashStep};
  });
  EXPECT_TRUE(shown(dark, flash));
  for (const auto& brightness : std::vector<std::function<std::uint8_t(std::uint64_t)>>{
           [&](std::uint64_t n) { return n >= flash ? std::uint8_t{255} : std::uint8_t{0}; },
           [&](std::uint64_t n) {
             return n == flash ? std::uint8_t{kFlashStep - 1} : std::uint8_t{0};
           }}) {
    const DisplayRun r = run_display(Pacing::vsync, 60.0, 3'000'000, brightness);
    EXPECT_EQ(r.presents, plain.presents);
  }
}

TEST(VsyncPacing, FasterDisplaysRepeatFramesWithoutDropping) {
  const DisplayRun r = run_display(Pacing::vsync, 144.0);
  EXPECT_EQ(r.pacer.dropped(), 0u);
  EXPECT_GT(r.pacer.repeated(), 700u);  // about 74 a second
  for (std::size_t i = 1; i < r.presents.size(); ++i) {
    EXPECT_EQ(r.presents[i].first, r.presents[i - 1].first + 1);
  }
}

TEST(BlendPacing, WeightsFollowThePhaseBetweenNeighbouringFrames) {
  for (double hz : {60.0, 144.0}) {
    const DisplayRun r = run_display(Pacing::blend, hz);
    ASSERT_GT(r.presents.size(), 590u);
    for (std::size_t i = 0; i < r.presents.size(); ++i) {
      const Present& p = r.presents[i];
      ASSERT_LT(p.weight, kBlendOne);
      const auto a = static_cast<std::int64_t>(p.first);
      if (p.weight > 0) {
        ASSERT_EQ(p.second, p.first + 1);
      }
      // The mix's place in time: the first frame's weight 1 - w/256 and the second's w/256
      // add up to one, and the mix sits where the present's content time falls.
      const double mixed = static_cast<double>(pc::retrace_end(a)) +
                           p.weight / 256.0 * static_cast<double>(kContentPeriod);
      const double wanted = static_cast<double>(r.pacer.content_time(r.present_times[i]));
      if (wanted < static_cast<double>(pc::retrace_end(0))) continue;  // before the first frame
      EXPECT_NEAR(mixed, wanted, kContentPeriod / 256.0 + 1) << hz << " present " << i;
    }
    EXPECT_GT(r.pacer.blended(), r.presents.size() * 9 / 10) << hz;
    EXPECT_EQ(r.pacer.dropped(), 0u) << hz;  // every frame takes part in some mix
  }
}

}  // namespace
}  // namespace glimbor::host
