// A zeroed frame buffer on the heap and helpers to read back what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "raster/raster.h"

namespace glimbor::testing {

inline std::uint16_t at(int x, int y) {
  return static_cast<std::uint16_t>(320 * y + x);
}

class FrameTest : public ::testing::Test {
 protected:
  std::unique_ptr<FrameBuffer> frame = std::make_unique<FrameBuffer>();
  FrameBuffer& buf = *frame;

  // Every non-zero byte of the segment as (offset, value).
  std::vector<std::pair<int, int>> written() const {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < 65536; ++i) {
      if (buf[i] != 0) out.emplace_back(i, buf[i]);
    }
    return out;
  }

  // The columns set on a row of the frame, in order.
  std::vector<int> columns(int y) const {
    std::vector<int> out;
    for (int x = 0; x < 320; ++x) {
      if (buf[at(x, y)] != 0) out.push_back(x);
    }
    return out;
  }

  // The rows of the frame with any pixel set.
  std::vector<int> rows() const {
    std::vector<int> out;
    for (int y = 0; y < 204; ++y) {
      if (!columns(y).empty()) out.push_back(y);
    }
    return out;
  }
};

inline std::vector<int> range(int first, int last) {
  std::vector<int> out;
  for (int i = first; i <= last; ++i) out.push_back(i);
  return out;
}

}  // namespace glimbor::testing
