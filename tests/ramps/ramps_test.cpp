/*
 * Checks palette ramps by comparing all 256 entries with formulas of the entry number. SetUp fills
 * the shadow palette with a marker, a test calls one ramp function, and expect_entries compares
 * the DAC and the shadow separately, because the two can differ. The formulas may go below zero or
 * above 63, since the comparison does the masking. Some tests also pin single entries at peaks and
 * wraps as plain numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "machine_fixture.h"
#include "scenes/scenes.h"

namespace glimbor {
namespace {

using testing::Rgb;

class Ramps : public testing::MachineTest {
 protected:
  void SetUp() override {
    testing::MachineTest::SetUp();
    // The marker tells a byte that was never written from one that was written as zero.
    PaletteShadow.fill(0xAA);
  }

  // Every entry against the closed forms: the DAC shows the low six bits, the shadow the byte.
  void expect_entries(const std::function<Rgb(int)>& dac_entry,
                      const std::function<Rgb(int)>& shadow_entry) const {
    for (int i = 0; i < 256; ++i) {
      const Rgb d = dac_entry(i);
      // Masking keeps the low bits of a negative value: -1 becomes 63 here and 255 in the shadow.
      ASSERT_EQ(dac(i), (Rgb{d.r & 63, d.g & 63, d.b & 63})) << "DAC entry " << i;
      const Rgb s = shadow_entry(i);
      ASSERT_EQ(shadow(i), (Rgb{s.r & 255, s.g & 255, s.b & 255})) << "shadow entry " << i;
    }
    // The two spare bytes behind the 768 palette bytes must keep the marker.
    EXPECT_EQ(PaletteShadow[768], 0xAA);
    EXPECT_EQ(PaletteShadow[769], 0xAA);
  }
};

// Green rises as i/2 to 59, holds to 150 and falls; the other joins from 101 and falls from 151.
Rgb green_cyan(int i) {
  const int rising = i <= 150 ? std::min(i / 2, 59) : std::max(59 - (i - 150), 0);
  const int joining =
      i <= 100 ? 0 : (i <= 150 ? std::min(i - 100, 49) : std::max(49 - (i - 150), 0));
  return {0, rising, joining};
}

TEST_F(Ramps, GreenCyan) {
  set_ramp_green_cyan();
  expect_entries(green_cyan, green_cyan);
  EXPECT_EQ(dac(0), (Rgb{0, 0, 0}));
  EXPECT_EQ(dac(100), (Rgb{0, 50, 0}));
  EXPECT_EQ(dac(150), (Rgb{0, 59, 49}));
  EXPECT_EQ(dac(151), (Rgb{0, 58, 48}));
  EXPECT_EQ(dac(199), (Rgb{0, 10, 0}));
  for (int i = 209; i < 256; ++i) EXPECT_EQ(dac(i), (Rgb{0, 0, 0})) << i;
}

TEST_F(Ramps, BlueCyanWritesTheDacOnly) {
  set_ramp_blue_cyan();
  const auto swapped = [](int i) {
    const Rgb c = green_cyan(i);
    return Rgb{0, c.b, c.g};
  };
  expect_entries(swapped, [](int) { return Rgb{0xAA, 0xAA, 0xAA}; });
  EXPECT_EQ(dac(150), (Rgb{0, 49, 59}));
}

TEST_F(Ramps, BlueGreenGreenFallsBelowZero) {
  set_ramp_blue_green();
  const auto entry = [](int i) {
    int g = 0;
    if (i > 90) g = std::min(2 * (i - 90), 60);
    // Overrides the line above from entry 151 on. Green is 0 at entry 210 and -1 at 211, which the
    // DAC shows as 63.
    if (i > 150) g = 60 - (i - 150);
    return Rgb{0, g, std::min(i / 2, 59)};
  };
  expect_entries(entry, entry);
  EXPECT_EQ(dac(210), (Rgb{0, 0, 59}));
  EXPECT_EQ(dac(211), (Rgb{0, 63, 59}));
  EXPECT_EQ(shadow(255).g, 256 - 45);
}

TEST_F(Ramps, SkyShowsGreysTheShadowDoesNotHold) {
  set_ramp_sky();
  const auto light = [](int i) {
    int g = 40;
    if (i > 90) g = std::min(40 + 2 * (i - 90), 60);
    return Rgb{std::min(i / 2, 59), g, 60};
  };
  const auto dac_entry = [&](int i) {
    if (i == 255) return Rgb{0, 10, 50};
    if (i < 150) return light(i);
    // Falls by 2 per entry from 60 at 150 to 0 at 180, then wraps: 181 gives -2, shown as 62, and
    // 254 gives -148, shown as 44.
    const int v = 360 - 2 * i;
    return Rgb{v, v, v};
  };
  const auto shadow_entry = [&](int i) {
    if (i < 150) return light(i);
    return Rgb{59, 60 - (i - 150), 60};
  };
  expect_entries(dac_entry, shadow_entry);
  EXPECT_EQ(dac(0), (Rgb{0, 40, 60}));
  EXPECT_EQ(dac(100), (Rgb{50, 60, 60}));
  EXPECT_EQ(dac(150), (Rgb{60, 60, 60}));
  EXPECT_EQ(shadow(150), (Rgb{59, 60, 60}));
  EXPECT_EQ(dac(180), (Rgb{0, 0, 0}));
  EXPECT_EQ(dac(181), (Rgb{62, 62, 62}));
  EXPECT_EQ(dac(212), (Rgb{0, 0, 0}));
  EXPECT_EQ(dac(254), (Rgb{44, 44, 44}));
  EXPECT_EQ(shadow(255), (Rgb{59, 211, 60}));
}

TEST_F(Ramps, SteelKeepsFullValuesInTheShadow) {
  set_ramp_steel();
  const auto entry = [](int i) { return Rgb{i / 2, i / 2, i}; };
  expect_entries(entry, entry);
  EXPECT_EQ(dac(63), (Rgb{31, 31, 63}));
  EXPECT_EQ(dac(64), (Rgb{32, 32, 0}));
  EXPECT_EQ(dac(128), (Rgb{0, 0, 0}));
  EXPECT_EQ(shadow(200), (Rgb{100, 100, 200}));
}

TEST_F(Ramps, Banded) {
  set_ramp_banded();
  // Green wraps in both places: the DAC starts over at entry 32 (64 becomes 0), the shadow at
  // entry 128 (256 becomes 0).
  const auto entry = [](int i) { return Rgb{i / 2, 2 * i, i}; };
  expect_entries(entry, entry);
}

}  // namespace
}  // namespace glimbor
