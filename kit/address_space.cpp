// The kit's real-mode address space: host memory mapped at segments so that 32-bit far
// pointers can name it, and far pointers resolved back to bounds-checked bytes.
#include <algorithm>
#include <vector>

#include "kit/kit.h"

namespace glimbor::kit {
namespace {

inline constexpr std::uint32_t kParagraph = 16;
inline constexpr std::uint32_t kSlotParagraphs = 0x1000;  // 64 KiB
inline constexpr std::uint32_t kSpaceParagraphs = 0x10000;

struct Mapping {
  std::uint8_t* start;
  std::size_t size;
  std::uint16_t segment;
  std::uint32_t paragraphs() const {
    // Rounded up: 17 bytes take 2 paragraphs.
    return static_cast<std::uint32_t>((size + kParagraph - 1) / kParagraph);
  }
};

std::vector<Mapping>& mappings() {
  static std::vector<Mapping> all;
  return all;
}

bool overlaps_host(const Mapping& m, const std::uint8_t* start, std::size_t size) {
  // Both ranges exclude their end, so blocks that merely touch do not overlap.
  return start < m.start + m.size && m.start < start + size;
}

bool segment_free(std::uint32_t segment, std::uint32_t paragraphs) {
  if (segment + paragraphs > kSpaceParagraphs) return false;
  for (const Mapping& m : mappings()) {
    if (segment < m.segment + m.paragraphs() && m.segment < segment + paragraphs) return false;
  }
  return true;
}

const Mapping* mapping_holding(const void* p) {
  auto* b = static_cast<const std::uint8_t*>(p);
  for (const Mapping& m : mappings()) {
    // The end itself is included, so a pointer just past the last byte still has a far pointer.
    if (b >= m.start && b <= m.start + m.size) return &m;
  }
  return nullptr;
}

}  // namespace

FarPointer map_memory(std::span<std::uint8_t> bytes, std::uint16_t segment) {
  auto& all = mappings();
  // Host memory has one mapping at a time: older ones that overlap it go first, which also frees
  // their segments for the search below. They stay gone even if no segment is found. The
  // comparison of starts catches empty ranges, which overlaps_host can miss.
  all.erase(std::remove_if(all.begin(), all.end(),
                           [&](const Mapping& m) {
                             return overlaps_host(m, bytes.data(), bytes.size()) ||
                                    m.start == bytes.data();
                           }),
            all.end());
  Mapping m{bytes.data(), bytes.size(), 0};
  const std::uint32_t paragraphs = std::max<std::uint32_t>(m.paragraphs(), 1);
  std::uint32_t chosen = segment;
  // Segment 0 asks for a free place, tried in steps of 64 KiB; any other value is taken as given
  // or refused with 0.
  if (chosen == 0) {
    for (chosen = kFirstFreeSegment; chosen < kSpaceParagraphs; chosen += kSlotParagraphs) {
      if (segment_free(chosen, paragraphs)) break;
    }
  }
  if (chosen >= kSpaceParagraphs || !segment_free(chosen, paragraphs)) return 0;
  m.segment = static_cast<std::uint16_t>(chosen);
  all.push_back(m);
  return make_far_pointer(m.segment, 0);
}

void unmap_memory(const void* start) {
  auto& all = mappings();
  // Only the exact start of a mapping matches; any other pointer changes nothing.
  all.erase(
      std::remove_if(all.begin(), all.end(), [&](const Mapping& m) { return m.start == start; }),
      all.end());
}

FarPointer far_pointer(const void* p) {
  const Mapping* m = mapping_holding(p);
  if (m == nullptr) return 0;
  const auto x = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - m->start);
  // An offset holds 16 bits, so each full 64 KiB moves the segment on by 0x1000 instead. In a
  // mapping at 0x3000, byte 0x12345 becomes segment 0x4000, offset 0x2345.
  const auto segment = static_cast<std::uint16_t>(m->segment + (x >> 16) * kSlotParagraphs);
  return make_far_pointer(segment, static_cast<std::uint16_t>(x & 0xFFFF));
}

std::uint8_t* resolve_far_pointer(FarPointer p, std::size_t length) {
  const std::uint32_t linear = linear_address(p);
  for (const Mapping& m : mappings()) {
    // Compared as linear addresses, so different segment and offset pairs that name the same byte
    // resolve alike.
    const std::uint32_t base = std::uint32_t{m.segment} * kParagraph;
    if (linear < base) continue;
    const std::size_t x = linear - base;
    // Subtracting instead of adding x + length keeps a huge length from wrapping around. In 100
    // bytes, x = 90 allows a length of 10 but not 11; x = 100 allows only 0.
    if (x <= m.size && length <= m.size - x) return m.start + x;
  }
  return nullptr;
}

std::span<std::uint8_t> mapped_bytes_from(const void* p) {
  const Mapping* m = mapping_holding(p);
  if (m == nullptr) return {};
  const auto x = static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - m->start);
  // The span runs from p to the end of its mapping, and is empty when p is that end.
  return {m->start + x, m->size - x};
}

}  // namespace glimbor::kit
