// The shared work areas, taken from the heap once and kept to the end of the process.
#include <algorithm>
#include <array>
#include <cstddef>
#include <new>

#include "hal/hal.h"

namespace glimbor {

FrameBuffer* BufferA = nullptr;
FrameBuffer* BufferB = nullptr;
FrameBuffer* BufferC = nullptr;
std::uint16_t* DistortionMap = nullptr;
std::uint8_t* TextSave = nullptr;

namespace {

constexpr int kAreas = 5;

int failing_allocation = 0;

// The blocks obtained so far, one per area. A second show in the same process is handed the
// same blocks again; they stay reachable from here until the process ends.
FrameBuffer* buffer_blocks[3] = {};
std::uint16_t* distortion_block = nullptr;
std::uint8_t* text_save_block = nullptr;

bool refused(int nth) {
  return failing_allocation == nth;
}

// Each frame buffer starts at a 4 KiB boundary plus an offset of its own; video memory sits at a
// boundary (offset 0). Two buffers a few bytes apart modulo 4096 make a 64000-byte copy between
// them slow on many processors (each load waits on a store it only seems to depend on); with
// these offsets every pair is 1024 bytes or more apart.
constexpr std::size_t kPage = 4096;
constexpr std::array<std::size_t, 3> kPageOffsets = {1024, 2048, 3072};

FrameBuffer* obtain_buffer(int nth) {
  if (refused(nth)) return nullptr;
  FrameBuffer*& block = buffer_blocks[nth - 1];
  if (block == nullptr) {
    const std::size_t offset = kPageOffsets[static_cast<std::size_t>(nth - 1)];
    auto* storage = static_cast<std::uint8_t*>(
        ::operator new (offset + sizeof(FrameBuffer), std::align_val_t{kPage}, std::nothrow));
    if (storage != nullptr) block = new (storage + offset) FrameBuffer;
  }
  if (block != nullptr) block->fill(0);
  return block;
}

std::uint16_t* obtain_distortion_map() {
  if (refused(4)) return nullptr;
  if (distortion_block == nullptr) {
    distortion_block = new (std::nothrow) std::uint16_t[kDistortionMapEntries];
  }
  if (distortion_block != nullptr) std::fill_n(distortion_block, kDistortionMapEntries, 0);
  return distortion_block;
}

std::uint8_t* obtain_text_save() {
  if (refused(kAreas)) return nullptr;
  if (text_save_block == nullptr) text_save_block = new (std::nothrow) std::uint8_t[kTextSaveBytes];
  if (text_save_block != nullptr) std::fill_n(text_save_block, kTextSaveBytes, 0);
  return text_save_block;
}

}  // namespace

bool allocate_buffers() {
  BufferA = BufferB = BufferC = nullptr;
  DistortionMap = nullptr;
  TextSave = nullptr;
  if ((BufferA = obtain_buffer(1)) == nullptr) return false;
  if ((BufferB = obtain_buffer(2)) == nullptr) return false;
  if ((BufferC = obtain_buffer(3)) == nullptr) return false;
  if ((DistortionMap = obtain_distortion_map()) == nullptr) return false;
  return (TextSave = obtain_text_save()) != nullptr;
}

void set_allocation_failure(int nth) {
  failing_allocation = nth;
}

WorkAreaView work_area_view() {
  return {buffer_blocks[0], buffer_blocks[1], buffer_blocks[2], distortion_block};
}

}  // namespace glimbor
