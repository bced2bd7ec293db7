// The encoding lanes: threads that scale, convert and encode frames while the show runs on.
#include "host/record/video_lanes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace glimbor::host {

namespace {
// Frames queued on a lane that takes every n-th frame: enough to keep it busy while the show's
// thread makes the next ones. A lane taking runs holds a whole run, so that the show's thread
// can go on to the next lanes' runs while it encodes.
constexpr std::size_t kJobsPerLane = 3;

// Encodes video on several threads and gives the packets back in stream order. open settles the
// plan, opens an encoder per lane and starts the threads; submit deals frames to the lanes'
// queues; finish flushes, writes the rest and removes the lanes, so context() must not be used
// after it. Queues, packets, flags and error_ are shared under mutex_: work_ wakes the lanes,
// ready_ the calling thread. Encoding and the sink run with the mutex released, the sink on the
// thread that calls submit or finish.
bool same_header(const AVCodecContext& a, const AVCodecContext& b) {
  return a.extradata_size == b.extradata_size &&
         (a.extradata_size == 0 ||
          std::memcmp(a.extradata, b.extradata, static_cast<std::size_t>(a.extradata_size)) == 0);
}
}  // namespace

VideoLanes::~VideoLanes() {
  stop();
}

// The flag is set under the mutex so that a lane between its check and its sleep cannot miss it.
// The joins run without the mutex, which a lane needs to reach its exit. Lanes opened by a failed
// open have no thread yet, hence the joinable test.
void VideoLanes::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (auto& lane : lanes_) {
    if (lane->thread.joinable()) lane->thread.join();
  }
  lanes_.clear();
}

bool VideoLanes::open_plan(const AVCodec& codec, const VideoForm& form, const CodecOptions& options,
                           const Configure& configure, Look look, int scale_x, int scale_y,
                           std::string& error) {
  lanes_.clear();
  CodecOptions all = options;
  const std::string slices = std::to_string(plan_.slices);
  // CodecOptions holds bare pointers, so slices must outlive both open_lanes calls.
  if (plan_.slices > 0) all.emplace_back("slices", slices.c_str());
  // One encoder opens first, because has_b_frames is known only once it is open. Refusing the plan
  // on it leaves error empty, which tells open to try another plan.
  if (!open_lanes(codec, form, all, configure, look, scale_x, scale_y, 1, error)) return false;
  // Runs are written one after the other: a frame's packet may not wait for later frames.
  if (plan_.run > 1 && context().has_b_frames > 0) return false;
  return open_lanes(codec, form, all, configure, look, scale_x, scale_y, plan_.lanes - 1, error);
}

bool VideoLanes::open(const AVCodec& codec, const VideoForm& form, const CodecOptions& options,
                      const Configure& configure, Look look, int scale_x, int scale_y, int cpus,
                      std::string& error) {
  plan_ = plan_encoders(form, kFrameWidth * scale_x, kFrameHeight * scale_y, cpus);
  const bool planned = open_plan(codec, form, options, configure, look, scale_x, scale_y, error) &&
                       std::all_of(lanes_.begin(), lanes_.end(), [&](const auto& l) {
                         return same_header(*l->codec, context());
                       });
  if (!planned) {
    // Text in error means an encoder could not open; no text means the plan was refused or the
    // headers differ. The caller must therefore pass error in empty, or the fallback is skipped.
    if (!error.empty()) return false;
    // Lanes only work when any of them could have written every frame: else one lane.
    plan_ = plan_one_encoder(form, cpus);
    if (!open_plan(codec, form, options, configure, look, scale_x, scale_y, error)) return false;
  }
  // Runs of 1 frame give a limit of 3 jobs; runs of 60 give 60.
  queue_limit_ = std::max(kJobsPerLane, static_cast<std::size_t>(plan_.run));
  stopping_ = false;
  for (auto& lane : lanes_) {
    Lane* l = lane.get();
    l->thread = std::thread([this, l] { run_lane(*l); });
  }
  return true;
}

bool VideoLanes::open_lanes(const AVCodec& codec, const VideoForm& form,
                            const CodecOptions& options, const Configure& configure, Look look,
                            int scale_x, int scale_y, int count, std::string& error) {
  const AVPixelFormat format = av_get_pix_fmt(form.pixel_format);
  for (int i = 0; i < count; ++i) {
    auto lane = std::make_unique<Lane>();
    lane->codec.reset(avcodec_alloc_context3(&codec));
    lane->frame.reset(av_frame_alloc());
    if (!lane->codec || !lane->frame) {
      error = "out of memory";
      return false;
    }
    if (!lane->picture.configure(format, scale_x, scale_y, look, error)) return false;
    AVCodecContext& c = *lane->codec;
    c.pix_fmt = format;
    c.width = lane->picture.width();
    c.height = lane->picture.height();
    // configure comes after the size and pixel format, so it can read or replace them, and before
    // thread_count, so the plan's count stands.
    configure(c);
    c.thread_count = plan_.threads;
    if (!open_encoder(c, codec, options, error)) return false;
    lanes_.push_back(std::move(lane));
  }
  return true;
}

void VideoLanes::fail(const std::string& what) {
  if (error_.empty()) error_ = what;
  ready_.notify_all();
  work_.notify_all();
}

// Sends one frame, or null to start the flush, then takes packets until the encoder wants more
// input (EAGAIN) or has ended (EOF). Draining it each time leaves room for the next send.
bool VideoLanes::encode(Lane& lane, const AVFrame* frame, std::vector<PacketPtr>& out,
                        std::string& error) {
  int result = avcodec_send_frame(lane.codec.get(), frame);
  if (result < 0) {
    error = "the video encoder failed: " + av_error_text(result);
    return false;
  }
  for (;;) {
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
      error = "out of memory";
      return false;
    }
    result = avcodec_receive_packet(lane.codec.get(), packet.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      error = "the video encoder failed: " + av_error_text(result);
      return false;
    }
    out.push_back(std::move(packet));
  }
}

void VideoLanes::run_lane(Lane& lane) {
  AVCodecContext& c = *lane.codec;
  std::vector<PacketPtr> packets;
  std::string error;
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      // ending_ does not discard queued jobs: they are taken first, and an empty job, which means
      // flush, arises only once the queue is empty.
      work_.wait(lock, [&] { return stopping_ || ending_ || !lane.jobs.empty(); });
      if (stopping_ || !error_.empty()) return;
      if (!lane.jobs.empty()) {
        job = std::move(lane.jobs.front());
        lane.jobs.pop_front();
      }
    }
    ready_.notify_all();
    bool ok = true;
    if (job) {
      AVFrame& frame = *lane.frame;
      // The encoder may still hold the last picture (look-ahead): then draw into a new one.
      if (frame.buf[0] == nullptr || av_frame_is_writable(&frame) == 0) {
        av_frame_unref(&frame);
        frame.format = c.pix_fmt;
        frame.width = c.width;
        frame.height = c.height;
        const int result = av_frame_get_buffer(&frame, 0);
        if (result < 0) {
          error = "out of memory";
          ok = false;
        }
      }
      if (ok) {
        lane.picture.convert(job->rgb, frame);
        frame.pts = job->pts;
        // The first frame of a run must not refer to earlier frames, which went to another lane's
        // encoder. NONE leaves the choice to the encoder.
        frame.pict_type = job->key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        ok = encode(lane, &frame, packets, error);
      }
    } else {
      ok = encode(lane, nullptr, packets, error);
    }
    {
      std::lock_guard lock(mutex_);
      const bool flush = !job;
      if (job) spare_.push_back(std::move(job));
      for (auto& p : packets) lane.packets.push_back(std::move(p));
      packets.clear();
      if (!ok) fail(error);
      if (flush && ok) lane.flushed = true;
    }
    ready_.notify_all();
    if (!ok || lane.flushed) return;
  }
}

// Enters and returns with the lock held. A single lane's packets go out as its encoder gives them,
// which may differ from pts order; with several lanes, expected_ names the lane that has the next
// frame.
bool VideoLanes::write_ready(std::unique_lock<std::mutex>& lock, const PacketSink& sink,
                             bool wait) {
  for (;;) {
    if (!error_.empty()) return false;
    PacketPtr packet;
    if (lanes_.size() == 1) {
      Lane& lane = *lanes_.front();
      if (!lane.packets.empty()) {
        packet = std::move(lane.packets.front());
        lane.packets.pop_front();
      } else if (!wait || lane.flushed) {
        return true;
      }
    } else if (!expected_.empty()) {
      // Each lane writes its frames in order, one packet each.
      const auto [pts, index] = expected_.front();
      Lane& lane = *lanes_[index];
      if (!lane.packets.empty()) {
        packet = std::move(lane.packets.front());
        lane.packets.pop_front();
        if (packet->pts != pts) {
          fail("the video encoder's packets are out of order");
          return false;
        }
        expected_.pop_front();
      } else if (!wait) {
        return true;
      }
    } else {
      return true;
    }
    if (!packet) {
      ready_.wait(lock);
      continue;
    }
    // The sink may be slow, so the lanes go on meanwhile. Order holds because this thread alone
    // removes packets.
    lock.unlock();
    const bool written = sink(*packet);
    lock.lock();
    if (!written) {
      fail("cannot write the video");
      return false;
    }
  }
}

bool VideoLanes::submit(std::int64_t pts, const FrameRgb& rgb, const PacketSink& sink,
                        std::string& error) {
  std::unique_lock lock(mutex_);
  const auto run = static_cast<std::uint64_t>(plan_.run);
  // With 4 lanes and runs of 30, frame 65 goes to lane 2 (65 / 30 = 2) and frame 120 opens a new
  // run on lane 0 (4 % 4).
  const std::size_t index = (submitted_ / run) % lanes_.size();
  Lane& lane = *lanes_[index];
  // Waits for this lane even when others have room, since the frame's place is fixed. The lanes'
  // packet queues have no limit, so a lane can finish jobs while nothing is being written.
  ready_.wait(lock, [&] { return !error_.empty() || lane.jobs.size() < queue_limit_; });
  if (error_.empty()) {
    std::unique_ptr<Job> job;
    if (!spare_.empty()) {
      job = std::move(spare_.back());
      spare_.pop_back();
    } else {
      job = std::make_unique<Job>();
    }
    job->pts = pts;
    job->rgb = rgb;
    job->key = run > 1 && submitted_ % run == 0;
    lane.jobs.push_back(std::move(job));
    if (lanes_.size() > 1) expected_.emplace_back(pts, index);
    ++submitted_;
    // All lanes share work_, so waking just one could wake a lane without a job.
    work_.notify_all();
    write_ready(lock, sink, false);
  }
  if (!error_.empty()) error = error_;
  return error_.empty();
}

bool VideoLanes::finish(const PacketSink& sink, std::string& error) {
  std::unique_lock lock(mutex_);
  ending_ = true;
  work_.notify_all();
  write_ready(lock, sink, true);
  // Several lanes: every frame is written; the flushes give nothing more but must end.
  if (error_.empty() && lanes_.size() > 1) {
    ready_.wait(lock, [&] {
      return !error_.empty() ||
             std::all_of(lanes_.begin(), lanes_.end(), [](const auto& l) { return l->flushed; });
    });
    for (const auto& l : lanes_) {
      if (!l->packets.empty()) fail("the video encoder gave packets after its last frame");
    }
  }
  if (!error_.empty()) error = error_;
  const bool ok = error_.empty();
  // stop takes the mutex itself and joins threads that may need it.
  lock.unlock();
  stop();
  return ok;
}

}  // namespace glimbor::host
