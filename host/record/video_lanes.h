// Video encoding off the show's thread. An encoder whose frames depend on each other runs on
// one lane with threads of its own; an intra-only encoder runs on the plan's lanes (each with
// its slice threads), lane i taking every n-th frame, and the packets are put back in order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/common/frame_rgb.h"
#include "host/record/encoder_plan.h"
#include "host/record/video_av.h"
#include "host/record/video_picture.h"

namespace glimbor::host {

class VideoLanes {
 public:
  // Sets what the muxer needs before the encoder opens (size, time base, format, flags).
  using Configure = std::function<void(AVCodecContext&)>;

  VideoLanes() = default;
  ~VideoLanes();  // stops the lanes; what they had not written is dropped
  VideoLanes(const VideoLanes&) = delete;
  VideoLanes& operator=(const VideoLanes&) = delete;

  // Opens the encoders with options: the plan's lanes of them when the form is intra-only and
  // they agree on their stream header, else one. False (error set) when the encoder cannot open.
  bool open(const AVCodec& codec, const VideoForm& form, const CodecOptions& options,
            const Configure& configure, Look look, int scale_x, int scale_y,
            const EncoderPlan& plan, std::string& error);
  const AVCodecContext& context() const { return *lanes_.front()->codec; }
  int lanes() const { return static_cast<int>(lanes_.size()); }

  // Queues the frame with its time stamp (in the context's time base), waiting while the lanes
  // are full, and hands every packet ready in stream order to sink.
  bool submit(std::int64_t pts, const FrameRgb& rgb, const PacketSink& sink, std::string& error);
  // Flushes the encoders and hands the rest of the packets to sink.
  bool finish(const PacketSink& sink, std::string& error);

 private:
  struct Job {
    std::int64_t pts = 0;
    FrameRgb rgb{};
  };
  struct Lane {
    CodecContextPtr codec;
    PictureConverter picture;
    FramePtr frame;
    std::deque<std::unique_ptr<Job>> jobs;
    std::deque<PacketPtr> packets;
    bool flushed = false;
    std::thread thread;
  };

  bool open_lanes(const AVCodec& codec, const VideoForm& form, const CodecOptions& options,
                  const Configure& configure, Look look, int scale_x, int scale_y, int count,
                  std::string& error);
  void run_lane(Lane& lane);
  bool encode(Lane& lane, const AVFrame* frame, std::vector<PacketPtr>& out, std::string& error);
  void fail(const std::string& what);  // with mutex_ held
  // Writes the packets that are next in stream order; with wait, until every lane is done.
  bool write_ready(std::unique_lock<std::mutex>& lock, const PacketSink& sink, bool wait);
  void stop();

  int threads_ = 1;  // each encoder's
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::mutex mutex_;
  std::condition_variable work_;   // lanes wait for jobs
  std::condition_variable ready_;  // the show's thread waits for room and packets
  std::vector<std::unique_ptr<Job>> spare_;
  std::deque<std::int64_t> expected_;  // intra lanes: the pts of each frame not written yet
  std::size_t next_lane_ = 0;
  bool ending_ = false;
  bool stopping_ = false;
  std::string error_;
};

}  // namespace glimbor::host
