/*
 * Keeps one palette behind two separate cursors, one for writing and one for reading, each an
 * entry index with a component count. Setting an index restarts its count, and three data accesses
 * then cover one entry.
 */
#include "pc/dac.h"

namespace glimbor::pc {

namespace {

constexpr std::uint8_t kComponentMask = 63;
constexpr std::uint8_t kComponentsPerEntry = 3;

}  // namespace

Dac::Dac() {
  reset();
}

void Dac::reset() {
  entries_ = default_vga_palette();
  write_index_ = write_component_ = read_index_ = read_component_ = 0;
  reading_ = false;
}

void Dac::set_write_index(std::uint8_t index) {
  write_index_ = index;
  write_component_ = 0;
  reading_ = false;
}

void Dac::set_read_index(std::uint8_t index) {
  read_index_ = index;
  read_component_ = 0;
  reading_ = true;
}

void Dac::write_data(std::uint8_t value) {
  // With entry 2 and component 1, a value of 70 is stored as 6 in byte 7; entry 255 ends at byte
  // 767, the last.
  entries_[write_index_ * kComponentsPerEntry + write_component_] = value & kComponentMask;
  if (++write_component_ == kComponentsPerEntry) {
    write_component_ = 0;
    ++write_index_;  // wraps from 255 to 0, as the 8-bit register does
  }
}

std::uint8_t Dac::read_data() {
  const std::uint8_t value = entries_[read_index_ * kComponentsPerEntry + read_component_];
  if (++read_component_ == kComponentsPerEntry) {
    read_component_ = 0;
    ++read_index_;
  }
  return value;
}

}  // namespace glimbor::pc
