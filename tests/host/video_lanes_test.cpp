// The encoding lanes: runs of frames on several predicting encoders make one stream, in order,
// each run opening with a key frame; an encoder that reorders frames runs alone.
#include "host/record/video_lanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/record/video_form.h"

namespace glimbor::host {
namespace {

// More CPUs than any test machine: lanes whatever this one has.
constexpr int kCpus = 16;
constexpr AVRational kFramePeriod{1, 70};

struct Packet {
  std::int64_t pts = 0;
  bool key = false;
  std::vector<std::uint8_t> data;
};

// Frame f: every pixel differs from the same pixel of any other frame nearby, so a frame out of
// place shows.
FrameRgb test_frame(int f) {
  FrameRgb rgb{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kFrameWidth + x) * 3];
      p[0] = static_cast<std::uint8_t>(x + 3 * f);
      p[1] = static_cast<std::uint8_t>(2 * y + f);
      p[2] = static_cast<std::uint8_t>((x ^ y) + 7 * f);
    }
  }
  return rgb;
}

struct ParametersDeleter {
  void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};

struct Recorded {
  EncoderPlan plan;
  std::unique_ptr<AVCodecParameters, ParametersDeleter> parameters;
  std::vector<Packet> packets;
};

// Encodes frames 0 .. count - 1 of the form at quality through lanes at scale 1.
Recorded record(const char* name, RecordQuality quality, int count) {
  av_log_set_level(AV_LOG_ERROR);
  const VideoForm& form = video_form_at(*video_form_for(name), quality);
  const AVCodec* codec = avcodec_find_encoder_by_name(form.video_encoder);
  EXPECT_NE(codec, nullptr) << form.video_encoder;
  Recorded out;
  if (codec == nullptr) return out;
  CodecOptions options = form.video_options;
  const CodecOptions& q = form.quality_options.at(static_cast<std::size_t>(quality));
  options.insert(options.end(), q.begin(), q.end());
  VideoLanes lanes;
  std::string error;
  const auto configure = [](AVCodecContext& c) {
    c.time_base = kFramePeriod;
    c.framerate = av_inv_q(kFramePeriod);
    c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  };
  EXPECT_TRUE(lanes.open(*codec, form, options, configure, Look::sharp, 1, 1, kCpus, error))
      << error;
  if (!error.empty()) return out;
  out.plan = lanes.plan();
  out.parameters.reset(avcodec_parameters_alloc());
  avcodec_parameters_from_context(out.parameters.get(), &lanes.context());
  const PacketSink sink = [&](AVPacket& p) {
    out.packets.push_back({av_rescale_q(p.pts, lanes.context().time_base, kFramePeriod),
                           (p.flags & AV_PKT_FLAG_KEY) != 0,
                           {p.data, p.data + p.size}});
    return true;
  };
  for (int f = 0; f < count && error.empty(); ++f) {
    EXPECT_TRUE(lanes.submit(f, test_frame(f), sink, error)) << error;
  }
  EXPECT_TRUE(lanes.finish(sink, error)) << error;
  return out;
}

// The stream decoded from its first packet on; each picture handed to check with its number.
template <typename Check>
int decode(const Recorded& r, Check check) {
  const AVCodec* codec = avcodec_find_decoder(r.parameters->codec_id);
  CodecContextPtr c(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(c.get(), r.parameters.get());
  c->thread_count = 1;
  EXPECT_EQ(avcodec_open2(c.get(), codec, nullptr), 0);
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  int decoded = 0;
  const auto drain = [&] {
    while (avcodec_receive_frame(c.get(), frame.get()) == 0) check(decoded++, *frame);
  };
  for (const Packet& p : r.packets) {
    av_new_packet(packet.get(), static_cast<int>(p.data.size()));
    std::memcpy(packet->data, p.data.data(), p.data.size());
    packet->pts = p.pts;
    packet->dts = p.pts;
    EXPECT_EQ(avcodec_send_packet(c.get(), packet.get()), 0) << "packet " << p.pts;
    av_packet_unref(packet.get());
    drain();
  }
  avcodec_send_packet(c.get(), nullptr);
  drain();
  return decoded;
}

TEST(VideoLanes, RunsOnSeveralEncodersMakeOneStreamInOrder) {
  struct Case {
    const char* name;
    RecordQuality quality;
  };
  // Lossless H.264 (the fast .mkv) decodes to the very pictures; H.264 and VP9 to as many.
  for (const Case& c : {Case{"a.mkv", RecordQuality::fast}, Case{"a.mp4", RecordQuality::fast},
                        Case{"a.webm", RecordQuality::good}}) {
    SCOPED_TRACE(c.name);
    // Each lane a run, two of them a second one, and a short run at the end.
    const int lanes = plan_encoders(video_form_at(*video_form_for(c.name), c.quality), kFrameWidth,
                                    kFrameHeight, kCpus)
                          .lanes;
    const int count = kRunFrames * (lanes + 2) + 17;
    const Recorded r = record(c.name, c.quality, count);
    ASSERT_GT(r.plan.lanes, 1);
    ASSERT_EQ(r.plan.run, kRunFrames);
    ASSERT_EQ(r.packets.size(), static_cast<std::size_t>(count));
    for (int f = 0; f < count; ++f) {
      ASSERT_EQ(r.packets[f].pts, f);
      if (f % kRunFrames == 0) {
        EXPECT_TRUE(r.packets[f].key) << "frame " << f;
      }
    }
    const bool exact = c.quality == RecordQuality::fast && std::string(c.name) == "a.mkv";
    const int decoded = decode(r, [&](int f, const AVFrame& picture) {
      if (!exact) return;
      // Planar G, B, R.
      ASSERT_EQ(picture.format, AV_PIX_FMT_GBRP);
      const FrameRgb want = test_frame(f);
      int wrong = 0;
      for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
          const std::uint8_t* w = &want[(static_cast<std::size_t>(y) * kFrameWidth + x) * 3];
          const std::ptrdiff_t g = static_cast<std::ptrdiff_t>(y) * picture.linesize[0] + x;
          const std::ptrdiff_t b = static_cast<std::ptrdiff_t>(y) * picture.linesize[1] + x;
          const std::ptrdiff_t red = static_cast<std::ptrdiff_t>(y) * picture.linesize[2] + x;
          wrong += picture.data[2][red] != w[0] || picture.data[0][g] != w[1] ||
                   picture.data[1][b] != w[2];
        }
      }
      EXPECT_EQ(wrong, 0) << "frame " << f;
    });
    EXPECT_EQ(decoded, count);
  }
}

TEST(VideoLanes, AnEncoderThatReordersFramesRunsAlone) {
  // x264 beyond its fastest preset uses B-frames.
  const Recorded r = record("a.mp4", RecordQuality::good, 30);
  EXPECT_EQ(r.plan.lanes, 1);
  EXPECT_EQ(r.plan.run, 1);
  ASSERT_EQ(r.packets.size(), 30u);
  EXPECT_EQ(decode(r, [](int, const AVFrame&) {}), 30);
}

}  // namespace
}  // namespace glimbor::host
