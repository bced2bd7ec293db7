// Presented frames as an encoder's pictures: scaled up by whole factors with sharp pixels
// (nearest) or in the monitor look, in the encoder's pixel format.
#pragma once

#include <string>
#include <vector>

#include "host/common/frame_rgb.h"
#include "host/common/monitor_look.h"
#include "host/record/video_av.h"

namespace glimbor::host {

// The sample aspect of a picture whose pixels are scale_x x scale_y blocks of a frame pixel:
// the frame stays 4:3.
AVRational picture_sample_aspect(int scale_x, int scale_y);

class PictureConverter {
 public:
  // False (error set) when the pixel format cannot be produced.
  // look: of the picture at that size (automatic: vga from 1000 pixels tall).
  bool configure(AVPixelFormat format, int scale_x, int scale_y, Look look, std::string& error);
  int width() const { return kFrameWidth * scale_x_; }
  int height() const { return kFrameHeight * scale_y_; }
  // picture: allocated in the configured format and size, writable.
  void convert(const FrameRgb& rgb, AVFrame& picture);

 private:
  AVPixelFormat format_ = AV_PIX_FMT_NONE;
  int scale_x_ = 1;
  int scale_y_ = 1;
  SwsPtr sws_;  // formats other than bgr0: colour conversion (and the sharp scaling) in one pass
  bool vga_ = false;
  MonitorLook monitor_;
  std::vector<std::uint32_t> frame_;    // the frame as B, G, R, 0
  std::vector<std::uint32_t> picture_;  // the vga picture as B, G, R, 0, for sws_
};

}  // namespace glimbor::host
