/*
 * Draws frames with MonitorLook and measures the result in linear light, as sums of stored sRGB
 * values would not tell how much light a picture gives. Most tests build a frame, pass it through
 * look() and read the Picture that comes back. Two keep one MonitorLook over several draws, to
 * compare successive levels and to check a partial redraw against a full one. The last needs no
 * picture: it checks which look is chosen for a height.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "host/common/monitor_look.h"

namespace glimbor::host {
namespace {

// The light of one sRGB byte, from 0 to 1; level 128 gives about 0.216. Bits above the low byte
// are ignored, so callers may pass a shifted pixel. The table is filled at the first call.
double to_linear(std::uint32_t c) {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double s = static_cast<double>(i) / 255.0;
      t[i] = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table[c & 0xFF];
}

// A drawn picture, its rows stored without gaps. The shifts 16, 8 and 0 passed to channel() suit
// pictures drawn with the default layout, as look() does.
struct Picture {
  int width;
  int height;
  std::vector<std::uint32_t> pixels;
  double channel(int x, int y, int shift) const {
    return to_linear((pixels[static_cast<std::size_t>(y) * width + x] >> shift) & 0xFF);
  }
  // Linear light of the three channels at (x, y), averaged.
  double light(int x, int y) const {
    return (channel(x, y, 16) + channel(x, y, 8) + channel(x, y, 0)) / 3;
  }
  double mean() const {
    double sum = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) sum += light(x, y);
    }
    return sum / (static_cast<double>(width) * height);
  }
};

// Draws with a new MonitorLook at every call, so nothing from an earlier frame can affect the
// result. The frame must hold kFramePixels pixels, since the span is made from its bare pointer.
Picture look(const std::vector<std::uint32_t>& frame, int width, int height) {
  MonitorLook m;
  m.configure(width, height, MonitorLook::Layout{});
  Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  m.draw(std::span<const std::uint32_t, kFramePixels>(frame.data(), kFramePixels), p.pixels.data(),
         static_cast<std::size_t>(width));
  return p;
}

// One level in all three bytes: 128 gives 0x808080. A level above 255 would carry into the next
// channel.
std::uint32_t grey(std::uint32_t level) {
  return level * 0x010101u;
}

std::vector<std::uint32_t> uniform(std::uint32_t pixel) {
  return std::vector<std::uint32_t>(kFramePixels, pixel);
}

// Weighs the channels equally, as Picture::light does, so that the two means can be divided by one
// another.
double frame_mean(const std::vector<std::uint32_t>& frame) {
  double sum = 0;
  for (std::uint32_t p : frame)
    sum += (to_linear(p >> 16 & 0xFF) + to_linear(p >> 8 & 0xFF) + to_linear(p & 0xFF)) / 3;
  return sum / static_cast<double>(frame.size());
}

// The light down one column, each output row's centre at its place in line pitches.
std::vector<double> column(const Picture& p, int x) {
  std::vector<double> light(static_cast<std::size_t>(p.height));
  for (int y = 0; y < p.height; ++y) light[static_cast<std::size_t>(y)] = p.light(x, y);
  return light;
}

// The light at line centres and at the gaps between lines, sampled at the output rows nearest
// to them (from lines 40 ... 360, away from the picture's top and bottom).
struct LineLight {
  double centres = 0;
  double gaps = 0;
};
LineLight line_light(const Picture& p, int x) {
  const std::vector<double> light = column(p, x);
  const double rows_per_line = p.height / 400.0;
  LineLight result;
  int n = 0;
  for (int line = 40; line < 360; ++line) {
    const auto at = [&](double v) { return light[static_cast<std::size_t>(v * rows_per_line)]; };
    result.centres += at(line + 0.5);
    result.gaps += at(line + 1.0);
    ++n;
  }
  result.centres /= n;
  result.gaps /= n;
  return result;
}

TEST(MonitorLook, DrawsFourHundredLinesWhoseGapsCloseAsTheyBrighten) {
  for (const int height : {1000, 1200, 1440, 2160}) {
    SCOPED_TRACE(height);
    const int width = height * 4 / 3;
    // Every line is a maximum of its own: 400 local maxima down a uniform picture.
    const Picture mid = look(uniform(grey(128)), width, height);
    const std::vector<double> light = column(mid, width / 2);
    int maxima = 0;
    for (std::size_t y = 1; y + 1 < light.size(); ++y) {
      // Greater than the row above but only no less than the row below: a peak spread over two
      // equal rows counts once, at the upper one.
      if (light[y] > light[y - 1] && light[y] >= light[y + 1]) ++maxima;
    }
    EXPECT_EQ(maxima, 400);

    // Filled from the darkest level to the brightest, the order on which the sorted check below
    // relies.
    std::vector<double> ratios;
    for (const std::uint32_t level : {32u, 96u, 160u, 255u}) {
      const LineLight l = line_light(look(uniform(grey(level)), width, height), width / 2);
      EXPECT_LT(l.gaps, l.centres) << level;
      ratios.push_back(l.gaps / l.centres);
    }
    // Dark lines leave the gap nearly black; bright ones bloom and nearly close it.
    // (At 2.5 screen pixels a line the output row at a gap also catches the lines' edges.)
    EXPECT_LT(ratios.front(), 0.3);
    EXPECT_GT(ratios.back(), 0.6);
    EXPECT_LT(ratios.back(), 0.98);
    EXPECT_TRUE(std::is_sorted(ratios.begin(), ratios.end()));
  }
}

TEST(MonitorLook, KeepsTheMeanLightOfTheSharpPicture) {
  // A fixed seed gives the same noise at each run.
  std::mt19937 random(3);
  std::vector<std::uint32_t> noise(kFramePixels);
  for (auto& p : noise) p = random() & 0xFFFFFF;
  std::vector<std::uint32_t> stripes(kFramePixels);  // alternate rows white and black
  for (std::size_t i = 0; i < stripes.size(); ++i)
    stripes[i] = (i / kFrameWidth) % 2 ? 0 : grey(255);
  std::vector<std::uint32_t> ramp(kFramePixels);
  // A row has 320 pixels, so the ramp starts each row 64 levels further on and the rows differ.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = grey(static_cast<std::uint32_t>(i % 256));
  const std::vector<std::vector<std::uint32_t>> frames = {uniform(grey(20)),
                                                          uniform(grey(128)),
                                                          uniform(grey(255)),
                                                          uniform(0xFF4010),
                                                          noise,
                                                          stripes,
                                                          ramp};
  // The smallest size has 240 rows for 400 lines. The lines cannot show there, yet the mean light
  // must still hold.
  for (const auto& [width, height] :
       {std::pair{1440, 1080}, std::pair{1920, 1440}, std::pair{2880, 2160}, std::pair{800, 600},
        std::pair{320, 240}}) {
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const double sharp = frame_mean(frames[f]);
      // None of the frames is black, so the divisor is above zero.
      const double vga = look(frames[f], width, height).mean();
      EXPECT_NEAR(vga / sharp, 1.0, 0.10) << width << " x " << height << ", frame " << f;
    }
  }
}

TEST(MonitorLook, BrightensWithEveryGreyLevel) {
  // A fit that rang would make some level darker than the one below it.
  MonitorLook m;
  // As wide as the frame, so the column read below stands for one frame column. At 1080 rows a
  // line takes 2.7.
  m.configure(kFrameWidth, 1080, MonitorLook::Layout{});
  std::vector<std::uint32_t> out(kFrameWidth * 1080);
  // Below any sum, so that level 0 passes the first comparison.
  double previous = -1;
  for (std::uint32_t level = 0; level < 256; ++level) {
    const std::vector<std::uint32_t> frame = uniform(grey(level));
    m.draw(std::span<const std::uint32_t, kFramePixels>(frame.data(), kFramePixels), out.data(),
           kFrameWidth);
    double sum = 0;
    // Forty rows span nearly 15 lines, so the sum takes in both centres and gaps. The low byte
    // alone is read, which is enough for a grey.
    for (int y = 400; y < 440; ++y)
      sum += to_linear(out[static_cast<std::size_t>(y) * kFrameWidth + 160]);
    EXPECT_GE(sum, previous) << level;
    if (level == 0) {
      EXPECT_EQ(sum, 0) << "black stays black";
    }
    previous = sum;
  }
}

TEST(MonitorLook, GreyStaysGreyAndTheMaskAppearsOnlyWhereItFits) {
  std::vector<std::uint32_t> ramp(kFramePixels);
  for (std::size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = grey(static_cast<std::uint32_t>((i * 7) % 256));
  for (const auto& [width, height] : {std::pair{1440, 1080}, std::pair{2400, 1800},
                                      std::pair{2880, 2160}, std::pair{3600, 2700}}) {
    SCOPED_TRACE(width);
    // The mask has 850 triads across and needs three pixels for each, so it starts at a width of
    // 2550: 2400 is too narrow, 2880 wide enough.
    const bool mask = width >= 3 * 850;
    EXPECT_EQ(mask_shown(width), mask);
    const Picture p = look(ramp, width, height);
    std::array<double, 3> sums{};
    bool equal_channels = true;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t v = p.pixels[static_cast<std::size_t>(y) * width + x];
        equal_channels =
            equal_channels && (v >> 16 & 0xFF) == (v & 0xFF) && (v >> 8 & 0xFF) == (v & 0xFF);
        sums[0] += p.channel(x, y, 16);
        sums[1] += p.channel(x, y, 8);
        sums[2] += p.channel(x, y, 0);
      }
    }
    // Without the mask every pixel is grey; with it, the stripes colour the pixels but the
    // picture as a whole stays grey.
    EXPECT_EQ(equal_channels, !mask);
    // Green is the measure for the other two, with one percent allowed either way.
    EXPECT_NEAR(sums[0] / sums[1], 1.0, 0.01);
    EXPECT_NEAR(sums[2] / sums[1], 1.0, 0.01);
  }
}

TEST(MonitorLook, MaskStripesRepeatAtTheTriadPitch) {
  // Green light alone at 3600 wide: 850 triads, so the green channel along a row peaks 850
  // times, whatever the frame's pixels are.
  const Picture p = look(uniform(0x00FF00), 3600, 2700);
  const int y = 1350;
  // A triad is about 4.2 pixels wide here. The outermost columns have only one neighbour and are
  // not tested, so a peak there can go uncounted.
  int peaks = 0;
  for (int x = 1; x + 1 < p.width; ++x) {
    const double l = p.channel(x, y, 8);
    if (l > p.channel(x - 1, y, 8) && l >= p.channel(x + 1, y, 8)) ++peaks;
  }
  EXPECT_NEAR(peaks, 850, 2);
}

TEST(MonitorLook, RedrawsOnlyTheRowsAChangedFrameRowReaches) {
  std::vector<std::uint32_t> frame = uniform(grey(90));
  MonitorLook m;
  // Colours sit in the upper three bytes here and 0xFF goes into the low one, which the last check
  // looks for.
  m.configure(1280, 960, MonitorLook::Layout{24, 16, 8, 0xFF});
  std::vector<std::uint32_t> full(1280 * 960);
  std::vector<std::uint32_t> part(1280 * 960);
  std::array<bool, kFrameHeight> changed{};
  changed.fill(true);
  std::vector<MonitorLook::OutputRows> written;
  // Reads the frame by reference, so the second draw sees the row altered in between.
  const auto row = [&](int y) { return frame.data() + static_cast<std::size_t>(y) * kFrameWidth; };
  // Every row is marked because part holds no picture yet. The second draw then relies on what
  // this one leaves in the buffer.
  m.draw(row, changed, part.data(), 1280, written);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].first, 0);
  EXPECT_EQ(written[0].end, 960);
  for (std::size_t x = 0; x < kFrameWidth; ++x) frame[100 * kFrameWidth + x] = 0xFFFFFF00;
  changed.fill(false);
  // Marks count frame rows, not lines: 960 output rows over 200 frame rows make 4.8 for each.
  changed[100] = true;
  m.draw(row, changed, part.data(), 1280, written);
  // Frame row 100 is output rows 480 ... 484.8; the bright beams spill a little beyond.
  ASSERT_EQ(written.size(), 1u);
  // The upper bounds on the spill matter as much as the lower ones: redrawing the whole picture
  // would be correct too, but would fail here.
  EXPECT_GE(written[0].first, 470);
  EXPECT_LT(written[0].first, 480);
  EXPECT_GT(written[0].end, 485);
  EXPECT_LE(written[0].end, 495);
  // The same frame drawn whole is the reference. A range too narrow for the spill would leave old
  // rows in part and break the equality.
  m.draw(std::span<const std::uint32_t, kFramePixels>(frame.data(), kFramePixels), full.data(),
         1280);
  EXPECT_EQ(part, full);
  for (std::uint32_t p : full) EXPECT_EQ(p & 0xFF, 0xFFu) << "alpha bits in every pixel";
}

TEST(MonitorLook, AutomaticLookFollowsThePicturesHeight) {
  EXPECT_EQ(resolve_look(Look::automatic, 999), Look::sharp);
  EXPECT_EQ(resolve_look(Look::automatic, 1000), Look::vga);
  EXPECT_EQ(resolve_look(Look::automatic, 2160), Look::vga);
  EXPECT_EQ(resolve_look(Look::sharp, 2160), Look::sharp);
  EXPECT_EQ(resolve_look(Look::vga, 600), Look::vga);
}

}  // namespace
}  // namespace glimbor::host
