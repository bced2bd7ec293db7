// The shared work areas, taken from the heap once and kept to the end of the process.
#include <algorithm>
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

FrameBuffer* obtain_buffer(int nth) {
  if (refused(nth)) return nullptr;
  FrameBuffer*& block = buffer_blocks[nth - 1];
  if (block == nullptr) block = new (std::nothrow) FrameBuffer;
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

}  // namespace glimbor
