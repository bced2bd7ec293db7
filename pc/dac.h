// The VGA DAC: 256 palette entries of three 6-bit components, written and read through an
// index register and a data port whose index advances after every third component.
#pragma once

#include <array>
#include <cstdint>

namespace glimbor::pc {

class Dac {
 public:
  Dac();
  void reset();  // the BIOS default palette of mode 0x13
  void set_write_index(std::uint8_t index);
  void set_read_index(std::uint8_t index);
  void write_data(std::uint8_t value);
  std::uint8_t read_data();
  std::uint8_t write_index() const { return write_index_; }
  // 0 after a write index was set, 3 after a read index, as the DAC state register reports.
  std::uint8_t state() const { return reading_ ? 3 : 0; }
  const std::array<std::uint8_t, 768>& entries() const { return entries_; }

 private:
  std::array<std::uint8_t, 768> entries_{};
  std::uint8_t write_index_ = 0;
  std::uint8_t write_component_ = 0;
  std::uint8_t read_index_ = 0;
  std::uint8_t read_component_ = 0;
  bool reading_ = false;
};

// The 256-entry palette the VGA BIOS loads on a mode set.
const std::array<std::uint8_t, 768>& default_vga_palette();

}  // namespace glimbor::pc
