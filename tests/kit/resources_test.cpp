// The kit's allocator, its instrument table and its address space: results, limits and reuse.
#include <gtest/gtest.h>

#include "tests/kit/fixtures.h"

namespace glimbor::testing {
namespace {

// Each test on this fixture gets a freshly opened kit on the silent device, and the session's end
// puts the limits back to their defaults, so a limit set in one test does not reach the next. add
// registers the first length bytes of the shared sample and returns the kit's error code; the new
// handle lands in the handle member, which the next successful add overwrites. The last two tests
// use no session: one needs the kit closed, the other maps its own buffers.
class Resources : public ::testing::Test {
 protected:
  KitSession kit{kit::DeviceKind::silent};
  std::vector<std::uint8_t> sample = std::vector<std::uint8_t>(1000, 128);
  std::uint16_t handle = 0;
  int add(std::uint16_t length, std::uint8_t loop = 0, std::uint16_t loop_end = 0) {
    return music_add_instrument(sample.data(), 1, length, 0, loop_end, 64, loop, 0, &handle);
  }
};

TEST_F(Resources, AllocatorDrawsWholeParagraphsFromItsPoolUntilTheLimit) {
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  ASSERT_EQ(music_alloc(20, &a), 0);
  ASSERT_EQ(music_alloc(65536 - 48, &b), 0);
  EXPECT_EQ(kit::far_pointer(a), kit::make_far_pointer(kit::kPoolSegment, 0));
  EXPECT_EQ(kit::far_pointer(b), kit::make_far_pointer(kit::kPoolSegment, 32));
  // The 20 bytes took two paragraphs, 32 bytes, and the second block 65488, so 16 of the pool's
  // 65536 are left. 17 bytes round up to 32 and fail, while 16 fit exactly.
  EXPECT_EQ(music_alloc(17, &c), static_cast<int>(KitError::out_of_memory));
  ASSERT_EQ(music_alloc(16, &c), 0);
  EXPECT_EQ(music_free(a), 0);
  EXPECT_EQ(music_free(a), static_cast<int>(KitError::invalid_block));
  // A pointer into the middle of a live block is refused; a block is freed by its start address.
  EXPECT_EQ(music_free(static_cast<std::uint8_t*>(b) + 16),
            static_cast<int>(KitError::invalid_block));
  void* again = nullptr;
  ASSERT_EQ(music_alloc(32, &again), 0);
  EXPECT_EQ(again, a);  // first fit reuses the freed block
  // Rounding this size up to a whole paragraph would pass the largest signed 32-bit value; it must
  // still be refused, not wrap to a small block.
  EXPECT_EQ(music_alloc(0x7FFFFFFF, &c), static_cast<int>(KitError::out_of_memory));
}

TEST_F(Resources, KitMemoryLimitIsATestHook) {
  kit::set_limits({.kit_memory = 64});
  void* a = nullptr;
  EXPECT_EQ(music_alloc(64, &a), 0);
  EXPECT_EQ(music_alloc(1, &a), static_cast<int>(KitError::out_of_memory));
}

TEST_F(Resources, HandlesStartAtOneAndAreReusedOnceRemoved) {
  kit::set_limits({.instrument_handles = 3});
  std::vector<std::uint16_t> handles;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(add(10), 0);
    handles.push_back(handle);
  }
  EXPECT_EQ(handles, (std::vector<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(add(10), static_cast<int>(KitError::out_of_instrument_handles));
  // Removing the middle handle leaves a gap between 1 and 3, and the next add must fill it. 0 is
  // refused as a handle because numbering starts at 1.
  EXPECT_EQ(music_remove_instrument(2), 0);
  EXPECT_EQ(music_remove_instrument(2), static_cast<int>(KitError::invalid_handle));
  EXPECT_EQ(music_remove_instrument(0), static_cast<int>(KitError::invalid_handle));
  ASSERT_EQ(add(10), 0);
  EXPECT_EQ(handle, 2);
}

TEST_F(Resources, SoundcardMemoryCountsRegisteredBytes) {
  kit::set_limits({.soundcard_memory = 1000});
  ASSERT_EQ(add(600), 0);
  const std::uint16_t first = handle;
  // 600 + 401 is one byte over the limit. The refused call must not use up memory, or the 400 that
  // fill the limit exactly would fail too.
  EXPECT_EQ(add(401), static_cast<int>(KitError::out_of_soundcard_memory));
  EXPECT_EQ(add(400), 0);
  EXPECT_EQ(music_remove_instrument(first), 0);
  EXPECT_EQ(add(600), 0);
}

TEST_F(Resources, RefusesInstrumentsItCannotPlay) {
  EXPECT_EQ(add(100, 1, 101), static_cast<int>(KitError::invalid_instrument));  // loop past end
  EXPECT_EQ(add(100, 1, 0), static_cast<int>(KitError::invalid_instrument));    // empty loop
  EXPECT_EQ(music_add_instrument(sample.data(), 2, 10, 0, 0, 64, 0, 0, &handle),
            static_cast<int>(KitError::invalid_instrument));
  EXPECT_EQ(music_add_instrument(sample.data(), 1, 10, 0, 0, 65, 0, 0, &handle),
            static_cast<int>(KitError::invalid_instrument));
  // The loop end is exclusive, so it may equal the sample length.
  EXPECT_EQ(add(100, 1, 100), 0);
}

TEST_F(Resources, TheHandleIsStoredLittleEndianAtAnyAlignment) {
  std::array<std::uint8_t, 3> field{0xAA, 0xAA, 0xAA};
  // The guard byte in front must stay 0xAA, and the first handle, 1, must arrive low byte first
  // whatever the host's byte order.
  ASSERT_EQ(music_add_instrument(sample.data(), 1, 10, 0, 0, 64, 0, 0,
                                 reinterpret_cast<std::uint16_t*>(field.data() + 1)),
            0);
  EXPECT_EQ(field, (std::array<std::uint8_t, 3>{0xAA, 1, 0}));
}

// The arguments are otherwise valid, so the closed kit is the reason for the refusals.
TEST(KitClosed, ResourceCallsReportNotInitialised) {
  void* p = nullptr;
  std::uint16_t h = 0;
  std::uint8_t s = 128;
  EXPECT_EQ(music_alloc(16, &p), static_cast<int>(KitError::not_initialised));
  EXPECT_EQ(music_add_instrument(&s, 1, 1, 0, 0, 64, 0, 0, &h),
            static_cast<int>(KitError::not_initialised));
}

TEST(AddressSpace, MapsResolvesAndChecksBounds) {
  std::vector<std::uint8_t> big(70000);
  std::vector<std::uint8_t> small(100);
  const kit::FarPointer b = kit::map_memory(big);
  const kit::FarPointer s = kit::map_memory(small);
  EXPECT_EQ(b, kit::make_far_pointer(kit::kFirstFreeSegment, 0));
  // 70000 bytes need two 64 KiB slots of 0x1000 paragraphs each, so the next mapping starts 0x2000
  // segments on.
  EXPECT_EQ(s >> 16, kit::kFirstFreeSegment + 0x2000);  // the next free 64 KiB slot
  EXPECT_EQ(kit::far_pointer(big.data() + 0x10005),
            kit::make_far_pointer(kit::kFirstFreeSegment + 0x1000, 5));
  EXPECT_EQ(kit::resolve_far_pointer(kit::make_far_pointer(kit::kFirstFreeSegment + 0x1000, 5), 1),
            big.data() + 0x10005);
  EXPECT_EQ(kit::resolve_far_pointer(s + 99, 1), small.data() + 99);
  // The whole range asked for must lie in the mapping: byte 99 is the last of 100, and a second
  // byte would cross the end.
  EXPECT_EQ(kit::resolve_far_pointer(s + 99, 2), nullptr);
  EXPECT_EQ(kit::resolve_far_pointer(s, 101), nullptr);
  EXPECT_EQ(kit::resolve_far_pointer(kit::make_far_pointer(0x9000, 0), 1), nullptr);
  EXPECT_EQ(kit::mapped_bytes_from(small.data() + 90).size(), 10u);
  EXPECT_EQ(kit::far_pointer(small.data() + 100), s + 100);  // one past the end
  kit::unmap_memory(small.data());
  EXPECT_EQ(kit::far_pointer(small.data()), 0u);
  EXPECT_EQ(kit::resolve_far_pointer(s, 1), nullptr);
  // Mapping memory again moves it; the old mapping is gone.
  const kit::FarPointer again = kit::map_memory(std::span(big).subspan(10, 100));
  EXPECT_EQ(kit::far_pointer(big.data() + 10), again);
  EXPECT_EQ(kit::far_pointer(big.data()), 0u);
  // With both earlier mappings gone, the new one takes the first slot again, so the old address b
  // now leads to byte 10 of big.
  EXPECT_EQ(kit::resolve_far_pointer(b, 1), big.data() + 10);
  kit::unmap_memory(big.data() + 10);
}

}  // namespace
}  // namespace glimbor::testing
