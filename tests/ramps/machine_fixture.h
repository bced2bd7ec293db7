// A substitute PC in virtual time, installed for the hardware access layer, and the DAC read
// back as (red, green, blue) entries.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "raster/raster.h"

namespace glimbor::testing {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class MachineTest : public ::testing::Test {
 protected:
  pc::Machine machine_{pc::TimeKind::virtual_};

  void SetUp() override { install_machine(&machine_); }
  void TearDown() override { install_machine(nullptr); }

  Rgb dac(int i) const {
    const auto& d = machine_.dac();
    return {d[3 * i], d[3 * i + 1], d[3 * i + 2]};
  }
  static Rgb shadow(int i) {
    return {PaletteShadow[3 * i], PaletteShadow[3 * i + 1], PaletteShadow[3 * i + 2]};
  }
};

}  // namespace glimbor::testing
