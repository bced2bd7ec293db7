// A clip's pictures on its format's grid: at their show times rounded, never shown for less
// than players honour, no drift over a long run.
#include "host/record/clip_timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace glimbor::host {
namespace {

struct Written {
  std::vector<std::int64_t> times;
  std::int64_t last_delay = 0;
};

// Pictures changing at the given refreshes (the first at 0), the clip ending at end.
Written run(const ClipGrid& grid, const std::vector<std::int64_t>& changes, std::int64_t end) {
  ClipTimer timer(grid);
  Written written;
  for (const std::int64_t refresh : changes) {
    for (const std::int64_t t : timer.change(refresh)) written.times.push_back(t);
  }
  const ClipTimer::Ending ending = timer.end(end);
  for (const std::int64_t t : ending.times) written.times.push_back(t);
  written.last_delay = ending.last_delay;
  return written;
}

TEST(ClipTimer, RefreshesRoundToTheGridWithoutDrift) {
  // 25175000 / 359200 refreshes a second: refresh k starts at k * 1.42677... cs.
  EXPECT_EQ(clip_time(0, 100), 0);
  EXPECT_EQ(clip_time(1, 100), 1);
  EXPECT_EQ(clip_time(2, 100), 3);
  EXPECT_EQ(clip_time(1, 1000), 14);
  EXPECT_EQ(clip_time(3, 1000), 43);
  // An hour of refreshes lands on the exact time, not on a sum of rounded delays.
  EXPECT_EQ(clip_time(252310, 1000), 3599990);  // 252310 * 359200 / 25175000 s = 3599.99015 s
  EXPECT_EQ(clip_time(252310, 100), 359999);
}

TEST(ClipTimer, PlacesPicturesAndDropsTooBriefOnes) {
  struct Case {
    const char* what;
    ClipGrid grid;
    std::vector<std::int64_t> changes;
    std::int64_t end;
    std::vector<std::int64_t> times;
    std::int64_t last_delay;
  };
  const Case cases[] = {
      {"every other refresh: 2.85 cs apart, each kept at its time",
       kGifGrid,
       {0, 2, 4, 6},
       8,
       {0, 3, 6, 9},
       2},
      {"every refresh at 70 Hz: GIF drops those it would show under 2 cs",
       kGifGrid,
       {0, 1, 2, 3, 4, 5, 6},
       7,
       {0, 4, 7},
       3},
      {"a brief picture gives way to the next", kGifGrid, {0, 2, 3}, 20, {0, 4}, 25},
      {"a brief first picture: the next opens the clip in its place",
       kGifGrid,
       {0, 1},
       10,
       {0},
       14},
      {"a brief last picture: the one before lasts to the end", kGifGrid, {0, 2}, 3, {0}, 4},
      {"one brief picture alone is shown for the shortest honoured delay",
       kGifGrid,
       {0},
       1,
       {0},
       2},
      {"APNG at 70 Hz keeps every refresh, in whole milliseconds",
       kApngGrid,
       {0, 1, 2, 3},
       4,
       {0, 14, 29, 43},
       14},
      {"a delay too long for one frame: the picture again, in equal parts",
       ClipGrid{100, 2, 100},
       {0, 150},
       160,
       {0, 71, 142, 214},
       14},
  };
  for (const Case& c : cases) {
    const Written w = run(c.grid, c.changes, c.end);
    EXPECT_EQ(w.times, c.times) << c.what;
    EXPECT_EQ(w.last_delay, c.last_delay) << c.what;
  }
}

}  // namespace
}  // namespace glimbor::host
