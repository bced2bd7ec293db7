#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "machine_fixture.h"

namespace glimbor {
namespace {

using testing::Rgb;

class Fade : public testing::MachineTest {
 protected:
  // Entry i is (i mod 64, 10, 40); entry 5 holds components of 128 or more.
  std::array<std::uint8_t, 768> palette = [] {
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 256; ++i) {
      p[3 * i] = static_cast<std::uint8_t>(i % 64);
      p[3 * i + 1] = 10;
      p[3 * i + 2] = 40;
    }
    p[15] = 128;
    p[16] = 200;
    p[17] = 255;
    return p;
  }();
};

TEST_F(Fade, LowersEveryComponentByTheSignedLowByteOfTheAmount) {
  struct Case {
    int amount;
    int step;  // the signed amount the components are lowered by
  };
  const Case cases[] = {{0, 0}, {10, 10}, {63, 63}, {256, 0}, {300, 44}, {-5, -5}, {251, -5}};
  for (const Case& c : cases) {
    const auto before = palette;
    set_palette_faded(palette.data(), static_cast<std::int16_t>(c.amount));
    EXPECT_EQ(palette, before);
    for (int i = 0; i < 256; ++i) {
      if (i == 5) continue;
      const auto faded = [&](int v) { return std::max(v - c.step, 0) & 63; };
      ASSERT_EQ(dac(i), (Rgb{faded(i % 64), faded(10), faded(40)}))
          << "amount " << c.amount << " entry " << i;
    }
    // Components of 128 and more are negative bytes: black at once; raised by 5, only 255 (-1)
    // comes above 0.
    EXPECT_EQ(dac(5), (Rgb{0, 0, c.step < 0 ? -1 - c.step : 0})) << c.amount;
  }
}

TEST_F(Fade, RaisesWithoutAnUpperClamp) {
  palette[0] = 62;
  set_palette_faded(palette.data(), -5);
  EXPECT_EQ(dac(0).r, 67 & 63);
}

TEST_F(Fade, NineAndTenFadeToZeroByTen) {
  palette[0] = 9;
  palette[1] = 10;
  palette[2] = 11;
  set_palette_faded(palette.data(), 10);
  EXPECT_EQ(dac(0), (Rgb{0, 0, 1}));
}

class Rotate : public testing::MachineTest {
 protected:
  static Rgb colour(int i) { return {i % 64, (i / 4) % 64, (3 * i + 7) % 64}; }

  void SetUp() override {
    testing::MachineTest::SetUp();
    for (int i = 0; i < 256; ++i) {
      const Rgb c = colour(i);
      set_dac_entry(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(c.r),
                    static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b));
    }
  }
};

TEST_F(Rotate, MovesColoursTwoTo255UpByOne) {
  rotate_palette();
  EXPECT_EQ(dac(0), colour(0));
  EXPECT_EQ(dac(2), colour(255));
  for (int i = 3; i < 256; ++i) ASSERT_EQ(dac(i), colour(i - 1)) << i;
  // Entry 1 gets the two spare bytes (entry 0's red and green) and a blue of 0.
  EXPECT_EQ(dac(1), (Rgb{colour(0).r, colour(0).g, 0}));
  // The shadow holds what was read, entry 1 replaced by entry 255, and the wrapped spare bytes.
  EXPECT_EQ(testing::MachineTest::shadow(0), colour(0));
  EXPECT_EQ(testing::MachineTest::shadow(1), colour(255));
  EXPECT_EQ(testing::MachineTest::shadow(200), colour(200));
  EXPECT_EQ(PaletteShadow[768], colour(0).r);
  EXPECT_EQ(PaletteShadow[769], colour(0).g);
}

TEST_F(Rotate, CyclesBackAfter254Calls) {
  const std::uint64_t frames = machine_.frames_presented();
  for (int k = 0; k < 254; ++k) rotate_palette();
  EXPECT_GE(machine_.frames_presented() - frames, 253u);  // one retrace wait per call
  for (int i = 2; i < 256; ++i) ASSERT_EQ(dac(i), colour(i)) << i;
  EXPECT_EQ(dac(0), colour(0));
}

}  // namespace
}  // namespace glimbor
