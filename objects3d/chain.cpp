// Follower chains: nine points in the screen plane, each following the one before it.
#include <algorithm>
#include <new>

#include "objects3d/allocation_limit.h"
#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

constexpr std::int16_t kDefaultX = 160;
constexpr std::int16_t kDefaultY = 100;
constexpr std::int16_t kDefaultShift = 1;
constexpr std::int16_t kVelocityLimit = 6;
constexpr std::uint8_t kDrawLines = 0;
constexpr std::uint8_t kDrawPoints = 1;

// A 16-bit arithmetic shift on the 386 takes its count modulo 32, and any count from 15 on
// leaves only the sign: counts beyond 15 behave as 15.
std::int16_t shift_right(std::int16_t v, std::uint8_t count) {
  const int s = std::min(count & 0x1F, 15);
  return static_cast<std::int16_t>(v >> s);
}

std::int16_t add16(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(a + b);
}

void place_all(Chain* chain, std::int16_t x, std::int16_t y) {
  chain->links.fill(ChainPoint{x, y, 0, 0});
}

}  // namespace

Chain* construct_chain(Chain* record, std::int16_t x, std::int16_t y) {
  if (record == nullptr) {
    record = object_allocation_allowed() ? new (std::nothrow) Chain : nullptr;
    if (record == nullptr) return nullptr;
  }
  place_all(record, x, y);
  record->shift = kDefaultShift;
  return record;
}

Chain* construct_chain_default(Chain* record) {
  return construct_chain(record, kDefaultX, kDefaultY);
}

void reset_chain(Chain* chain, std::int16_t x, std::int16_t y) {
  place_all(chain, x, y);
}

void set_chain_shift(Chain* chain, std::int16_t shift) {
  chain->shift = shift;
}

void set_chain_leader(Chain* chain, std::int16_t x, std::int16_t y) {
  chain->links[0].x = x;
  chain->links[0].y = y;
}

void update_chain(Chain* chain) {
  const auto s = static_cast<std::uint8_t>(chain->shift);
  ChainPoint& leader = chain->links[0];
  leader.x = add16(leader.x, shift_right(leader.vx, s));
  leader.y = add16(leader.y, shift_right(leader.vy, s));
  // Each follower sees its predecessor already moved; the predecessor's position is carried in
  // locals rather than read back from the link just stored.
  std::int16_t qx = leader.x;
  std::int16_t qy = leader.y;
  for (std::size_t i = 1; i < chain->links.size(); ++i) {
    ChainPoint p = chain->links[i];
    if (p.vx < kVelocityLimit && p.x < qx) ++p.vx;
    if (p.vx > -kVelocityLimit && p.x > qx) --p.vx;
    if (p.vy > -kVelocityLimit && p.y > qy) --p.vy;
    if (p.vy < kVelocityLimit && p.y < qy) ++p.vy;
    p.x = add16(p.x, shift_right(p.vx, s));
    p.y = add16(p.y, shift_right(p.vy, s));
    // A follower rising at speed one stops after each step: chains hang rather than float.
    if (p.vy == -1) p.vy = 0;
    chain->links[i] = p;
    qx = p.x;
    qy = p.y;
  }
}

void draw_chain(const Chain* chain, std::uint8_t mode, std::int8_t colour, FrameBuffer& dest) {
  const std::int16_t c = colour;
  if (mode == kDrawLines) {
    for (std::size_t i = 1; i < chain->links.size(); ++i) {
      const ChainPoint& from = chain->links[i - 1];
      const ChainPoint& to = chain->links[i];
      draw_line(from.x, from.y, to.x, to.y, c, dest);
    }
  } else if (mode == kDrawPoints) {
    for (const ChainPoint& p : chain->links) put_pixel(p.x, p.y, c, dest);
  }
}

}  // namespace glimbor
