/*
 * Tests a chain of points in which the caller places the first link and the others run after the
 * link before them. A typical test constructs a chain, places the leader, calls update_chain and
 * compares whole links with values worked out by hand. In an update a follower first gains
 * velocity toward its predecessor and then moves by that velocity shifted right by the chain's
 * shift, so the rounding of negative values shapes the expected numbers. The allocation limit used
 * by the construction test is shared state and has to be lifted again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

// Holds a link's position and velocity as plain ints, so one EXPECT_EQ compares all four and a
// failure shows them together.
struct Trace {
  int x, y, vx, vy;
  bool operator==(const Trace&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Trace;
// without it a failure prints raw bytes.
void PrintTo(const Trace& t, std::ostream* os) {
  *os << "(" << t.x << ", " << t.y << ", v " << t.vx << ", " << t.vy << ")";
}

Trace trace(const ChainPoint& p) {
  return {p.x, p.y, p.vx, p.vy};
}

TEST(Chain, ConstructionPlacesEveryLinkAtRest) {
  Chain record;
  // Construction has to replace this with 1; a record that already held 1 would hide a missing
  // assignment.
  record.shift = 9;
  ASSERT_EQ(construct_chain(&record, -3, 250), &record);
  for (const ChainPoint& p : record.links) EXPECT_EQ(trace(p), (Trace{-3, 250, 0, 0}));
  EXPECT_EQ(record.shift, 1);

  std::unique_ptr<Chain> heap(construct_chain_default(nullptr));
  ASSERT_NE(heap, nullptr);
  for (const ChainPoint& p : heap->links) EXPECT_EQ(trace(p), (Trace{160, 100, 0, 0}));
  EXPECT_EQ(heap->shift, 1);

  limit_object_allocations(0);
  // EXPECT rather than ASSERT: a failing ASSERT would return before the limit is lifted and starve
  // later tests.
  EXPECT_EQ(construct_chain(nullptr, 0, 0), nullptr);
  limit_object_allocations(-1);
}

TEST(Chain, FollowersAccelerateTowardTheLinkBefore) {
  Chain chain;
  construct_chain(&chain, 0, 0);
  set_chain_leader(&chain, 10, 0);
  // With shift 1, velocities 1, 2, 3, 4, 5 move link 1 by 0, 1, 1, 2, 2, giving x = 0, 1, 2, 4, 6.
  // Link 2 has nothing to chase until link 1 moves in the second step, so it runs through the same
  // values one step later.
  const Trace link1[] = {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}, {4, 0, 4, 0}, {6, 0, 5, 0}};
  const Trace link2[] = {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}, {4, 0, 4, 0}};
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(step);
    update_chain(&chain);
    EXPECT_EQ(trace(chain.links[0]), (Trace{10, 0, 0, 0}));
    EXPECT_EQ(trace(chain.links[1]), link1[step]);
    EXPECT_EQ(trace(chain.links[2]), link2[step]);
  }
}

TEST(Chain, FollowersRiseOnePixelAStep) {
  Chain chain;
  construct_chain(&chain, 0, 0);
  set_chain_leader(&chain, 0, -10);
  for (int step = 1; step <= 5; ++step) {
    update_chain(&chain);
    // A velocity of -1 moves the link by -1 >> 1 = -1 and is back at 0 when the step ends, so the
    // climb does not speed up.
    EXPECT_EQ(trace(chain.links[1]), (Trace{0, -step, 0, 0})) << step;
    EXPECT_EQ(trace(chain.links[2]), (Trace{0, -step, 0, 0})) << step;
  }
  // Falling is not damped: a follower above its predecessor speeds up.
  set_chain_leader(&chain, 0, 40);
  for (int step = 0; step < 3; ++step) update_chain(&chain);
  EXPECT_EQ(trace(chain.links[1]), (Trace{0, -3, 0, 3}));  // moved by 0, 1, 1
}

TEST(Chain, ShiftZeroMovesByTheWholeVelocityAndEachFollowerSeesItsPredecessorMoved) {
  Chain chain;
  construct_chain(&chain, 0, 0);
  set_chain_shift(&chain, 0);
  set_chain_leader(&chain, 10, 0);
  update_chain(&chain);
  EXPECT_EQ(trace(chain.links[1]), (Trace{1, 0, 1, 0}));
  // The pull reaches down the chain within one update because link 1 has moved a whole pixel
  // before link 2 is handled; with shift 1 link 2 would still be at rest.
  EXPECT_EQ(trace(chain.links[2]), (Trace{1, 0, 1, 0}));
  EXPECT_EQ(trace(chain.links[3]), (Trace{1, 0, 1, 0}));
}

TEST(Chain, VelocityStaysWithinSix) {
  Chain chain;
  construct_chain(&chain, 0, 0);
  // Already at the limit with the leader further out the same way, so an unlimited step would give
  // 7 and -7.
  chain.links[1].vx = 6;
  chain.links[1].vy = -6;
  set_chain_leader(&chain, 1000, -1000);
  update_chain(&chain);
  EXPECT_EQ(chain.links[1].vx, 6);
  EXPECT_EQ(chain.links[1].vy, -6);
  for (int step = 0; step < 200; ++step) {
    set_chain_leader(&chain, static_cast<std::int16_t>(step % 2 ? 500 : -500),
                     static_cast<std::int16_t>(step % 3 ? -300 : 300));
    update_chain(&chain);
    for (std::size_t i = 1; i < chain.links.size(); ++i) {
      ASSERT_LE(std::abs(chain.links[i].vx), 6);
      ASSERT_LE(std::abs(chain.links[i].vy), 6);
    }
  }
}

TEST(Chain, LeaderKeepsItsVelocityAndHorizontalMinusOneStays) {
  Chain chain;
  construct_chain(&chain, 0, 0);
  chain.links[0].vx = -3;  // moved by -3 >> 1 = -2; the update never changes it
  update_chain(&chain);
  EXPECT_EQ(trace(chain.links[0]), (Trace{-2, 0, -3, 0}));
  Chain flat;
  construct_chain(&flat, 0, 0);
  flat.links[1].vx = -1;  // predecessor at the same place: -1 >> 1 moves it left, and stays
  update_chain(&flat);
  EXPECT_EQ(trace(flat.links[1]), (Trace{-1, 0, -1, 0}));
}

TEST(Chain, ResetPlacesTheLinksButKeepsTheShift) {
  Chain chain;
  construct_chain(&chain, 0, 0);
  set_chain_shift(&chain, 0);
  set_chain_leader(&chain, 50, 50);
  update_chain(&chain);
  reset_chain(&chain, 7, 8);
  EXPECT_EQ(chain.shift, 0);
  for (const ChainPoint& p : chain.links) EXPECT_EQ(trace(p), (Trace{7, 8, 0, 0}));
}

TEST(Chain, LargeShiftsLeaveTheSign) {
  struct Case {
    std::int16_t shift;
    int y;
  };
  // Only the low 8 bits count, and the 386 takes a shift count modulo 32.
  for (const Case c : {Case{15, 0}, Case{16, 0}, Case{31, 0}, Case{0x10F, 0}, Case{32, 1}}) {
    Chain chain;
    construct_chain(&chain, 0, 0);
    // 0x10F keeps 0x0F = 15, and 1 >> 15 = 0. A shift of 32 becomes a count of 0, so the whole
    // velocity is used and y ends at 1.
    set_chain_shift(&chain, c.shift);
    set_chain_leader(&chain, -10, 10);
    update_chain(&chain);  // v (-1, 1): the sign alone moves left by one
    EXPECT_EQ(trace(chain.links[1]), (Trace{-1, c.y, -1, 1})) << c.shift;
  }
}

// Links laid out along a diagonal so that each segment's pixels are known.
TEST(Chain, DrawModesLinesPointsOrNothing) {
  Chain chain;
  construct_chain(&chain, 0, 0);
  for (std::size_t i = 0; i < chain.links.size(); ++i) {
    chain.links[i].x = static_cast<std::int16_t>(10 + 10 * i);
    chain.links[i].y = static_cast<std::int16_t>(20 + 5 * i);
  }
  struct Case {
    std::uint8_t mode;
    int pixels;
  };
  // Segments run 10 columns across and 5 rows down, so they have one pixel per column: columns 10
  // to 90 make 81, shared ends counted once. Mode 1 leaves one pixel for each of the nine links.
  for (const Case c : {Case{0, 81}, Case{1, 9}, Case{2, 0}, Case{255, 0}}) {
    auto dest = std::make_unique<FrameBuffer>();
    dest->fill(0);
    // The colour -2 is stored as the byte 0xFE.
    draw_chain(&chain, c.mode, -2, *dest);
    EXPECT_EQ(std::count(dest->begin(), dest->end(), 0xFE), c.pixels) << int{c.mode};
    EXPECT_EQ(std::count(dest->begin(), dest->end(), 0), 65536 - c.pixels);
    if (c.mode <= 1) {
      for (const ChainPoint& p : chain.links) EXPECT_EQ((*dest)[p.x + 320 * p.y], 0xFE);
    }
  }
}

}  // namespace
}  // namespace glimbor
