// The sharp 4:3 scale of a frame computed on the processor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "host/common/frame_rgb.h"

namespace glimbor::host {

// The picture of an integer nearest upscale of the 320 x 200 frame followed by a linear scale
// to width x height, computed on the processor one axis at a time (for displays whose renderer
// is itself software, where texture filtering costs far more).
class SharpScaler {
 public:
  void configure(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // source: 320 x 200 pixels of four 8-bit channels (any order); out: height rows of width
  // pixels, pitch pixels apart.
  void scale(std::span<const std::uint32_t, kFramePixels> source, std::uint32_t* out,
             std::size_t pitch) const;
  // The same for only the output rows that draw on a changed frame row (changed[y]), the frame
  // rows made on demand: row(y) gives frame row y, 320 pixels or 320 indices into 256 colours
  // (valid until the next call). written: the runs of output rows written, [first, end).
  struct SourceRow {
    const std::uint32_t* pixels;
    const std::uint8_t* indices;
    const std::uint32_t* colours;
  };
  using RowSource = std::function<SourceRow(int y)>;
  struct OutputRows {
    int first;
    int end;
  };
  void scale(const RowSource& row, std::span<const bool, kFrameHeight> changed, std::uint32_t* out,
             std::size_t pitch, std::vector<OutputRows>& written) const;

 private:
  // An output column or row: the two frame columns or rows it lies between, and the weight
  // (0-256) of the second.
  struct Tap {
    std::uint16_t first;
    std::uint16_t second;
    std::uint32_t weight;
  };
  // Output pixels of a row: count copies of frame pixel first, or (weight > 0) one blend of
  // first and first + 1.
  struct Run {
    std::uint16_t first;
    std::uint16_t count;
    std::uint32_t weight;
  };
  static std::vector<Tap> taps(int size, int frame);
  template <class Pixel>
  void across(const Pixel& pixel, std::uint32_t* out) const;
  int width_ = 0;
  int height_ = 0;
  std::vector<Run> runs_;
  std::vector<Tap> rows_;
  mutable std::vector<std::uint32_t> wide_;  // two frame rows, scaled across
};

}  // namespace glimbor::host
