// Video encoding off the show's thread, on the plan's lanes, each an encoder with threads of
// its own: an intra-only encoder's lane i takes every n-th frame; predicting encoders that keep
// frames in order take runs of frames in turn, each run opening with a key frame; one that
// reorders frames runs alone. The packets are put back in order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

  // Opens the encoders with options, planned for cpus: the plan's lanes of them when they agree
  // on their stream header (and a predicting encoder keeps frames in order), else one. False
  // (error set) when the encoder cannot open.
  bool open(const AVCodec& codec, const VideoForm& form, const CodecOptions& options,
            const Configure& configure, Look look, int scale_x, int scale_y, int cpus,
            std::string& error);
  const AVCodecContext& context() const { return *lanes_.front()->codec; }
  const EncoderPlan& plan() const { return plan_; }

  // Queues the frame with its time stamp (in the context's time base), waiting while the lanes
  // are full, and hands every packet ready in stream order to sink.
  bool submit(std::int64_t pts, const FrameRgb& rgb, const PacketSink& sink, std::string& error);
  // Flushes the encoders and hands the rest of the packets to sink.
  bool finish(const PacketSink& sink, std::string& error);

 private:
  struct Job {
    std::int64_t pts = 0;
    FrameRgb rgb{};
    bool key = false;  // the first of a run: a key frame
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
  // The lanes of plan_ (with the slices it asks for).
  bool open_plan(const AVCodec& codec, const VideoForm& form, const CodecOptions& options,
                 const Configure& configure, Look look, int scale_x, int scale_y,
                 std::string& error);
  void run_lane(Lane& lane);
  bool encode(Lane& lane, const AVFrame* frame, std::vector<PacketPtr>& out, std::string& error);
  void fail(const std::string& what);  // with mutex_ held
  // Writes the packets that are next in stream order; with wait, until every lane is done.
  bool write_ready(std::unique_lock<std::mutex>& lock, const PacketSink& sink, bool wait);
  void stop();

  EncoderPlan plan_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::size_t queue_limit_ = 0;  // jobs waiting on a lane at most
  std::mutex mutex_;
  std::condition_variable work_;   // lanes wait for jobs
  std::condition_variable ready_;  // the show's thread waits for room and packets
  std::vector<std::unique_ptr<Job>> spare_;
  // Several lanes: the pts of each frame not written yet and the lane that has it.
  std::deque<std::pair<std::int64_t, std::size_t>> expected_;
  std::uint64_t submitted_ = 0;
  bool ending_ = false;
  bool stopping_ = false;
  std::string error_;
};

}  // namespace glimbor::host
