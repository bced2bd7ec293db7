// The embedded module image: the header, the records, the packed patterns and the samples have
// the figures the player and the scenes rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "assets/assets.h"
#include "tests/music/image_reading.h"

namespace glimbor::music_test {
namespace {

const std::span<const std::uint8_t> kImage(assets::StoredModuleImage);

constexpr std::size_t kHeader = 0x69;
constexpr std::size_t kOrders = 18;
constexpr std::size_t kRecords = 31;
constexpr std::size_t kRecord = 64;
constexpr std::size_t kFirstRecord = kHeader + kOrders;

std::size_t record(int instrument) {
  return kFirstRecord + (instrument - 1) * kRecord;
}

// The cursor walk of the relink: pattern blocks, flags, then the used samples in order.
struct Layout {
  std::vector<std::size_t> patterns;
  std::size_t flags = 0;
  std::vector<std::size_t> samples;
  std::size_t end = 0;
};

Layout walk() {
  Layout l;
  std::size_t at = kFirstRecord + kRecords * kRecord;
  for (std::size_t p = 0; p < le16(kImage, 0x2E); ++p) {
    l.patterns.push_back(at);
    at += 2 + le16(kImage, at);
  }
  l.flags = at;
  at += kRecords;
  for (int j = 1; j <= static_cast<int>(kRecords); ++j) {
    const std::size_t length = le16(kImage, record(j) + 0x31);
    if (kImage[l.flags + j - 1] == 1 && length != 0) {
      l.samples.push_back(at);
      at += length;
    }
  }
  l.end = at;
  return l;
}

std::vector<int> decoded_sample(std::size_t at, std::size_t length) {
  std::vector<int> s;
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < length; ++i)
    s.push_back(sum = static_cast<std::uint8_t>(sum + kImage[at + i]));
  return s;
}

TEST(StoredImage, HeaderHoldsTheShowsFigures) {
  EXPECT_EQ(std::string(kImage.begin(), kImage.begin() + 4), "M.K.");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&kImage[0x0A])), "Intro");
  struct Word {
    std::size_t at;
    std::size_t value;
  };
  for (const Word w :
       {Word{0x04, 1}, Word{0x2A, 18}, Word{0x2C, 31}, Word{0x2E, 5}, Word{0x30, 4}, Word{0x32, 0}})
    EXPECT_EQ(le16(kImage, w.at), w.value) << "word at 0x" << std::hex << w.at;
  EXPECT_EQ(static_cast<std::int8_t>(kImage[0x39]), -64);
  EXPECT_EQ(static_cast<std::int8_t>(kImage[0x3A]), 64);
  EXPECT_EQ(static_cast<std::int8_t>(kImage[0x3B]), 64);
  EXPECT_EQ(static_cast<std::int8_t>(kImage[0x3C]), -64);
  const std::vector<std::uint8_t> order(kImage.begin() + kHeader,
                                        kImage.begin() + kHeader + kOrders);
  EXPECT_EQ(order,
            (std::vector<std::uint8_t>{4, 4, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 3, 3, 3, 3}));
}

TEST(StoredImage, PartsLieWhereThePlayerLooksForThem) {
  const Layout l = walk();
  EXPECT_EQ(l.patterns, (std::vector<std::size_t>{0x83B, 0x976, 0xABB, 0xBA6, 0xCDA}));
  EXPECT_EQ(l.samples, (std::vector<std::size_t>{0xDCE, 0x1C64, 0x235A, 0x30A2, 0x3BBA}));
  EXPECT_EQ(l.end, 0x4B76u);
  EXPECT_EQ(l.end, kImage.size());
  std::vector<std::size_t> lengths;
  for (auto at : l.patterns) lengths.push_back(le16(kImage, at));
  EXPECT_EQ(lengths, (std::vector<std::size_t>{313, 323, 233, 306, 211}));
}

TEST(StoredImage, InstrumentRecords) {
  struct Used {
    int instrument;
    std::size_t length, loop_start, loop_end;
    int loop, volume;
  };
  const Used used[] = {{2, 3734, 0, 0, 0, 44},
                       {3, 1782, 0, 0, 0, 64},
                       {4, 3400, 0, 0, 0, 51},
                       {6, 2840, 0, 0, 0, 64},
                       {7, 4028, 40, 4028, 1, 59}};
  const std::size_t flags = walk().flags;
  for (int j = 1; j <= static_cast<int>(kRecords); ++j) {
    const std::size_t r = record(j);
    const auto u = std::find_if(std::begin(used), std::end(used),
                                [&](const Used& x) { return x.instrument == j; });
    SCOPED_TRACE("instrument " + std::to_string(j));
    EXPECT_EQ(kImage[r + 0x3D], 0) << "finetune";
    EXPECT_EQ(le16(kImage, r + 0x3E), 0u) << "handle";
    if (u == std::end(used)) {
      EXPECT_NE(kImage[flags + j - 1], 1);
      EXPECT_EQ(le16(kImage, r + 0x31), 0u);
      continue;
    }
    EXPECT_EQ(kImage[flags + j - 1], 1);
    EXPECT_EQ(le16(kImage, r + 0x31), u->length);
    EXPECT_EQ(le16(kImage, r + 0x33), u->loop_start);
    EXPECT_EQ(le16(kImage, r + 0x35), u->loop_end);
    EXPECT_EQ(kImage[r + 0x37], u->loop);
    EXPECT_EQ(kImage[r + 0x38], u->volume);
  }
}

TEST(StoredImage, PatternsAreWellFormedAndMinimallyPacked) {
  const Layout l = walk();
  const std::vector<int> used = {2, 3, 4, 6, 7};
  for (std::size_t p = 0; p < l.patterns.size(); ++p) {
    SCOPED_TRACE("pattern " + std::to_string(p));
    const Decoded d =
        decode_pattern(kImage.subspan(l.patterns[p] + 2, le16(kImage, l.patterns[p])));
    ASSERT_EQ(d.error, "");
    EXPECT_TRUE(d.minimal);
    for (int c = 0; c < 4; ++c) {
      bool first_note = true;
      for (int row = 0; row < 64; ++row) {
        const Cell& cell = d.grid[row][c];
        if (cell.instrument != 0) {
          EXPECT_NE(std::find(used.begin(), used.end(), cell.instrument), used.end());
        }
        // Each pattern sets its own instruments: it is entered from several others and at the
        // very start, where a channel has none.
        if (cell.note != 0 && first_note) {
          EXPECT_NE(cell.instrument, 0) << "row " << row;
        }
        if (cell.note != 0) first_note = false;
      }
    }
  }
}

// The scenes change stage at every change of position and at rows 25 and 41 (intro, groove,
// variation, build) and row 4 (build): something starts on each of those rows.
TEST(StoredImage, TheShowsMomentsAreHeard) {
  const Layout l = walk();
  struct Moment {
    int pattern, row;
  };
  for (const Moment m : {Moment{0, 0}, Moment{1, 0}, Moment{2, 0}, Moment{3, 0}, Moment{4, 0},
                         Moment{4, 25}, Moment{4, 41}, Moment{2, 4}, Moment{2, 41}, Moment{0, 25},
                         Moment{0, 41}, Moment{1, 25}, Moment{1, 41}}) {
    const auto at = l.patterns[m.pattern];
    const Decoded d = decode_pattern(kImage.subspan(at + 2, le16(kImage, at)));
    const auto& row = d.grid[m.row];
    EXPECT_GE(std::count_if(row.begin(), row.end(), [](const Cell& c) { return c.note != 0; }), 2)
        << "pattern " << m.pattern << " row " << m.row;
  }
}

TEST(StoredImage, SamplesStartAndEndAtTheCentre) {
  const Layout l = walk();
  const std::size_t lengths[] = {3734, 1782, 3400, 2840, 4028};
  for (std::size_t k = 0; k < l.samples.size(); ++k) {
    const auto s = decoded_sample(l.samples[k], lengths[k]);
    SCOPED_TRACE("sample " + std::to_string(k));
    EXPECT_EQ(s.front(), 128);
    EXPECT_EQ(s.back(), 128);
    EXPECT_GT(*std::max_element(s.begin(), s.end()) - *std::min_element(s.begin(), s.end()), 100)
        << "a sample that is nearly silent";
  }
}

TEST(StoredImage, OneShotsFadeOutWithoutAStep) {
  const Layout l = walk();
  const std::size_t lengths[] = {3734, 1782, 3400, 2840};
  for (std::size_t k = 0; k < 4; ++k) {
    const auto s = decoded_sample(l.samples[k], lengths[k]);
    for (std::size_t i = s.size() - 8; i < s.size(); ++i)
      EXPECT_LE(std::abs(s[i] - 128), 3) << "sample " << k << " byte " << i;
  }
}

TEST(StoredImage, LeadLoopJoinsLikeAnyOtherPairOfSamples) {
  const auto s = decoded_sample(walk().samples[4], 4028);
  // The loop repeats a whole number of cycles: the step across the seam (4027 -> 40) and the
  // bend there are no larger than the largest ones inside the loop.
  int largest_step = 0, largest_bend = 0;
  for (std::size_t i = 41; i + 1 < s.size(); ++i) {
    largest_step = std::max(largest_step, std::abs(s[i] - s[i - 1]));
    largest_bend = std::max(largest_bend, std::abs(s[i + 1] - 2 * s[i] + s[i - 1]));
  }
  EXPECT_LE(std::abs(s[40] - s[4027]), largest_step);
  EXPECT_LE(std::abs(s[40] - 2 * s[4027] + s[4026]), largest_bend);
  EXPECT_LE(std::abs(s[41] - 2 * s[40] + s[4027]), largest_bend);
  EXPECT_LE(std::abs(s[40] - s[4027]), 24) << "the seam lies on a steep edge";
}

// The lag (in samples) at which the signal best matches itself, between lo and hi.
int strongest_lag(const std::vector<int>& s, std::size_t from, std::size_t count, int lo, int hi) {
  int best = lo;
  double best_sum = -1e300;
  for (int lag = lo; lag <= hi; ++lag) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum += (s[i] - 128.0) * (s[i + lag] - 128.0);
    if (sum > best_sum) {
      best_sum = sum;
      best = lag;
    }
  }
  return best;
}

// Lead and bass are voiced so that each sounds the note it is played at: a lead cycle is
// 3988/125 = 31.9 samples, the bass's lowest cycle (its sub-octave) four times as long.
TEST(StoredImage, LeadAndBassAreInTuneWithEachOther) {
  const Layout l = walk();
  const auto lead = decoded_sample(l.samples[4], 4028);
  const auto bass = decoded_sample(l.samples[2], 3400);
  EXPECT_EQ(strongest_lag(lead, 40, 3000, 20, 44), 32);
  EXPECT_NEAR(strongest_lag(bass, 0, 1500, 100, 150), 127.6, 1.0);
}

}  // namespace
}  // namespace glimbor::music_test
