// Scaling and colour conversion of frames for the encoders.
#include "host/record/video_picture.h"

#include <cstring>

extern "C" {
#include <libavutil/rational.h>
}

namespace glimbor::host {

namespace {
constexpr int kBgr0Bytes = 4;
// The display aspect of a frame pixel: 4:3 over 320 x 200, each pixel 5 wide and 6 tall.
constexpr int kPixelAspectWidth = 5;
constexpr int kPixelAspectHeight = 6;
constexpr int kMaxAspectTerm = 1 << 30;

// Each frame pixel becomes a scale_x x scale_y block of B, G, R, 0.
void scale_to_bgr0(const FrameRgb& rgb, int scale_x, int scale_y, AVFrame& picture) {
  for (int y = 0; y < kFrameHeight; ++y) {
    std::uint8_t* first =
        picture.data[0] + static_cast<std::ptrdiff_t>(y) * scale_y * picture.linesize[0];
    std::uint8_t* out = first;
    const std::uint8_t* in = rgb.data() + static_cast<std::size_t>(y) * kFrameWidth * 3;
    for (int x = 0; x < kFrameWidth; ++x, in += 3) {
      for (int i = 0; i < scale_x; ++i, out += kBgr0Bytes) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 0;
      }
    }
    const std::size_t row_bytes = static_cast<std::size_t>(kFrameWidth) * scale_x * kBgr0Bytes;
    for (int i = 1; i < scale_y; ++i) {
      std::memcpy(first + static_cast<std::ptrdiff_t>(i) * picture.linesize[0], first, row_bytes);
    }
  }
}
}  // namespace

AVRational picture_sample_aspect(int scale_x, int scale_y) {
  AVRational aspect;
  av_reduce(&aspect.num, &aspect.den, static_cast<std::int64_t>(kPixelAspectWidth) * scale_y,
            static_cast<std::int64_t>(kPixelAspectHeight) * scale_x, kMaxAspectTerm);
  return aspect;
}

bool PictureConverter::configure(AVPixelFormat format, int scale_x, int scale_y, Look look,
                                 std::string& error) {
  format_ = format;
  scale_x_ = scale_x;
  scale_y_ = scale_y;
  sws_.reset();
  // The vga look is drawn at the picture's size, as B, G, R, 0 (little-endian 0x00RRGGBB).
  vga_ = resolve_look(look, height()) == Look::vga;
  if (vga_) {
    monitor_.configure(width(), height(), MonitorLook::Layout{16, 8, 0, 0});
    frame_.assign(kFramePixels, 0);
    picture_.assign(format == AV_PIX_FMT_BGR0 ? 0 : static_cast<std::size_t>(width()) * height(),
                    0);
  }
  if (format == AV_PIX_FMT_BGR0) return true;
  // Sharp pixels: nearest for the picture, and for YUV the video standard's limited range with
  // BT.709 colours (what players assume for a picture of this size).
  sws_.reset(vga_
                 ? sws_getContext(width(), height(), AV_PIX_FMT_BGR0, width(), height(), format,
                                  SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr)
                 : sws_getContext(kFrameWidth, kFrameHeight, AV_PIX_FMT_RGB24, width(), height(),
                                  format, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!sws_) {
    const char* name = av_get_pix_fmt_name(format);
    error = std::string("cannot convert pictures to ") + (name != nullptr ? name : "this format");
    return false;
  }
  // RGB pictures (a still) keep the colours as they are: only the scaling.
  const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
  if (description != nullptr && (description->flags & AV_PIX_FMT_FLAG_RGB) != 0) return true;
  constexpr int kFullRange = 1;
  constexpr int kLimitedRange = 0;
  constexpr int kUnitBrightness = 0;
  constexpr int kUnitContrast = 1 << 16;
  constexpr int kUnitSaturation = 1 << 16;
  sws_setColorspaceDetails(sws_.get(), sws_getCoefficients(SWS_CS_DEFAULT), kFullRange,
                           sws_getCoefficients(SWS_CS_ITU709), kLimitedRange, kUnitBrightness,
                           kUnitContrast, kUnitSaturation);
  return true;
}

void PictureConverter::convert(const FrameRgb& rgb, AVFrame& picture) {
  if (vga_) {
    for (std::size_t i = 0; i < kFramePixels; ++i) {
      frame_[i] =
          (std::uint32_t{rgb[i * 3]} << 16) | (std::uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    }
    const std::span<const std::uint32_t, kFramePixels> frame(frame_.data(), kFramePixels);
    if (!sws_) {
      monitor_.draw(frame, reinterpret_cast<std::uint32_t*>(picture.data[0]),
                    static_cast<std::size_t>(picture.linesize[0]) / kBgr0Bytes);
      return;
    }
    monitor_.draw(frame, picture_.data(), static_cast<std::size_t>(width()));
    const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(picture_.data())};
    const int stride[1] = {width() * kBgr0Bytes};
    sws_scale(sws_.get(), source, stride, 0, height(), picture.data, picture.linesize);
    return;
  }
  if (!sws_) {
    scale_to_bgr0(rgb, scale_x_, scale_y_, picture);
    return;
  }
  const std::uint8_t* source[1] = {rgb.data()};
  const int stride[1] = {kFrameWidth * 3};
  sws_scale(sws_.get(), source, stride, 0, kFrameHeight, picture.data, picture.linesize);
}

}  // namespace glimbor::host
