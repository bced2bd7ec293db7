// A still: one frame as the recording's picture, in a PNG file.
#include "host/record/record.h"

#include <cstring>
#include <vector>

#include "host/common/png_writer.h"
#include "host/record/video_picture.h"

namespace glimbor::host {

bool write_still(const FrameRgb& rgb, int scale_x, int scale_y, Look look, const std::string& path,
                 std::string& error) {
  PictureConverter picture;
  if (!picture.configure(AV_PIX_FMT_RGB24, scale_x, scale_y, look, error)) return false;
  FramePtr frame(av_frame_alloc());
  if (!frame) {
    error = "out of memory";
    return false;
  }
  frame->format = AV_PIX_FMT_RGB24;
  frame->width = picture.width();
  frame->height = picture.height();
  // One byte row after another, as the PNG writer takes them.
  constexpr int kPacked = 1;
  if (av_frame_get_buffer(frame.get(), kPacked) < 0) {
    error = "out of memory";
    return false;
  }
  picture.convert(rgb, *frame);
  const int row = picture.width() * 3;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(row) * picture.height());
  for (int y = 0; y < picture.height(); ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * row,
                frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0],
                static_cast<std::size_t>(row));
  }
  return write_png(path, pixels, picture.width(), picture.height(), error);
}

}  // namespace glimbor::host
