// Presented frames as an encoder's pictures: scaled up by whole factors with sharp pixels
// (nearest), in the encoder's pixel format.
#pragma once

#include <string>

#include "host/common/frame_rgb.h"
#include "host/record/video_av.h"

namespace glimbor::host {

class PictureConverter {
 public:
  // False (error set) when the pixel format cannot be produced.
  bool configure(AVPixelFormat format, int scale_x, int scale_y, std::string& error);
  int width() const { return kFrameWidth * scale_x_; }
  int height() const { return kFrameHeight * scale_y_; }
  // picture: allocated in the configured format and size, writable.
  void convert(const FrameRgb& rgb, AVFrame& picture) const;

 private:
  AVPixelFormat format_ = AV_PIX_FMT_NONE;
  int scale_x_ = 1;
  int scale_y_ = 1;
  SwsPtr sws_;  // formats other than bgr0: colour conversion and scaling in one pass
};

}  // namespace glimbor::host
