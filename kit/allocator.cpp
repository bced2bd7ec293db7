// The kit's allocator: first fit over a fixed 64 KiB pool mapped at the pool segment, in whole
// paragraphs, with a usage limit (a test hook) so that "Out of memory" really happens.
#include <algorithm>
#include <array>
#include <vector>

#include "kit/internal.h"

namespace glimbor::kit {
namespace {

inline constexpr std::uint32_t kPoolBytes = 65536;
inline constexpr std::uint32_t kParagraph = 16;

struct Block {
  std::uint32_t offset;
  std::uint32_t size;
};

struct Pool {
  // Blocks start at multiples of 16 in the pool, so aligning the pool aligns each block in host
  // memory too.
  alignas(kParagraph) std::array<std::uint8_t, kPoolBytes> bytes{};
  std::vector<Block> used;  // sorted by offset
  std::uint32_t in_use = 0;
  bool mapped = false;
};

Pool& pool() {
  static Pool p;
  if (!p.mapped) {
    map_memory(p.bytes, kPoolSegment);
    p.mapped = true;
  }
  return p;
}

Limits& current_limits() {
  static Limits l;
  return l;
}

}  // namespace

void set_limits(const Limits& limits) {
  current_limits() = limits;
}
Limits limits() {
  return current_limits();
}

namespace detail {
void release_pool() {
  Pool& p = pool();
  // Only the bookkeeping is cleared: the bytes and the mapping stay, and music_free no longer
  // knows the old blocks.
  p.used.clear();
  p.in_use = 0;
}
}  // namespace detail

}  // namespace glimbor::kit

namespace glimbor {

int music_alloc(std::uint32_t size, void** out) {
  using namespace kit;
  if (!detail::device_open()) return static_cast<int>(KitError::not_initialised);
  Pool& p = pool();
  // Worked out in 64 bits so that a size near 4 GiB cannot wrap to a small one. A size of 0 takes
  // 16 bytes, 17 takes 32.
  const std::uint64_t rounded = std::max<std::uint64_t>(
      (std::uint64_t{size} + kParagraph - 1) / kParagraph * kParagraph, kParagraph);
  const std::uint32_t limit = std::min(current_limits().kit_memory, kPoolBytes);
  // The limit counts rounded sizes and is never above the pool's own. Past this check rounded is
  // at most 65536, so the narrowing below loses nothing.
  if (p.in_use + rounded > limit) return static_cast<int>(KitError::out_of_memory);
  const auto need = static_cast<std::uint32_t>(rounded);
  std::uint32_t gap_start = 0;
  std::size_t index = 0;
  // Looks at the gap before each block and, in the last turn, the one after them all. With blocks
  // at 0 to 32 and 64 to 80, a need of 32 skips the empty gap at 0 and stops at index 1 with
  // gap_start 32.
  for (; index <= p.used.size(); ++index) {
    const std::uint32_t gap_end = index < p.used.size() ? p.used[index].offset : kPoolBytes;
    if (gap_end - gap_start >= need) break;
    if (index < p.used.size()) gap_start = p.used[index].offset + p.used[index].size;
  }
  // Enough bytes may be free in total while no single gap is large enough.
  if (index > p.used.size()) return static_cast<int>(KitError::out_of_memory);
  // Inserting at index keeps the list sorted, which the gap search relies on.
  p.used.insert(p.used.begin() + static_cast<std::ptrdiff_t>(index), Block{gap_start, need});
  p.in_use += need;
  *out = p.bytes.data() + gap_start;
  return 0;
}

int music_free(void* block) {
  using namespace kit;
  if (!detail::device_open()) return static_cast<int>(KitError::not_initialised);
  Pool& p = pool();
  auto* b = static_cast<std::uint8_t*>(block);
  // Only the address music_alloc returned matches, so a pointer into a block, or one already freed
  // and not handed out again, gives invalid_block.
  auto it = std::find_if(p.used.begin(), p.used.end(),
                         [&](const Block& u) { return p.bytes.data() + u.offset == b; });
  if (it == p.used.end()) return static_cast<int>(KitError::invalid_block);
  p.in_use -= it->size;
  p.used.erase(it);
  return 0;
}

}  // namespace glimbor
