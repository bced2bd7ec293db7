// Owning handles for the FFmpeg objects the recorder uses.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <functional>
#include <memory>
#include <string>

#include "host/record/video_form.h"

namespace glimbor::host {

struct AvDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
  void operator()(AVFrame* f) const { av_frame_free(&f); }
  void operator()(AVPacket* p) const { av_packet_free(&p); }
  void operator()(SwsContext* s) const { sws_freeContext(s); }
  void operator()(SwrContext* s) const { swr_free(&s); }
  // An output's: its file is closed first.
  void operator()(AVFormatContext* f) const {
    if (f->pb != nullptr) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, AvDeleter>;
using FramePtr = std::unique_ptr<AVFrame, AvDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, AvDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, AvDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, AvDeleter>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, AvDeleter>;

// Where encoded packets go (the muxer); false when they cannot be written.
using PacketSink = std::function<bool(AVPacket& packet)>;

// FFmpeg's text for an error code.
std::string av_error_text(int code);

// Opens context with codec and the form's options; false (error set) when the encoder refuses
// them or does not know one of them.
bool open_encoder(AVCodecContext& context, const AVCodec& codec, const CodecOptions& options,
                  std::string& error);

}  // namespace glimbor::host
