// The recorder: encoders, the muxer, and the temporary file that becomes the target at the end.
#include "host/headless/video_recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/rational.h>
}

#include "host/headless/video_audio.h"
#include "host/headless/video_lanes.h"
#include "host/headless/video_timeline.h"

namespace glimbor::host {

namespace {
// The display aspect of a frame pixel: 4:3 over 320 x 200, each pixel 5 wide and 6 tall.
constexpr int kPixelAspectWidth = 5;
constexpr int kPixelAspectHeight = 6;
// Upper limit for both parts of the fractions reduced below, which keeps them within the int
// fields of an AVRational.
constexpr int kMaxTimeBase = 1 << 30;

// avformat_free_context does not close the file behind pb, so it is closed first. After a
// successful finish pb is already null, and only the context is freed.
struct FormatDeleter {
  void operator()(AVFormatContext* f) const {
    if (f->pb != nullptr) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};

// A new empty file beside path, readable as a file the program would make; "" (error set) when
// it cannot be made.
std::string make_temporary(const std::string& path, std::string& error) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  // The recording ends with a rename onto path, which would replace a device or pipe instead of
  // writing into it, so these are refused. A path that does not exist yet is fine.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error = "cannot record " + path + ": not a regular file";
    return "";
  }
  const std::filesystem::path target(path);
  // The temporary file lies in the target's own folder, because rename cannot move a file between
  // file systems. For out/show.mp4 the pattern is out/.show.mp4.XXXXXX, and mkstemp fills in the
  // last six characters.
  std::string name =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return "";
  }
  // The mask can be read only by setting it, so it is put back at once. mkstemp makes files
  // private to their owner; with a mask of 022 the mode becomes 0644, as for an ordinary new file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  return name;
}
}  // namespace

// All that a recording owns, kept on the heap so that its address stays the same when the owning
// pointer moves: the two packet sinks hold a raw pointer to it. It also decides the fate of the
// temporary file, which survives only if finished was set.
struct VideoRecorder::State {
  RecordSettings settings;
  const VideoForm* form = nullptr;
  std::string temporary;
  bool finished = false;
  std::unique_ptr<AVFormatContext, FormatDeleter> format;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  VideoLanes video;
  AudioTrack audio;
  PacketSink video_sink;
  PacketSink audio_sink;
  bool started = false;
  std::uint64_t first_frame = 0;
  std::uint64_t last_frame = 0;
  std::uint64_t frames = 0;
  // Frames and sound share one time line, counted in samples from power-on. Subtracting this value
  // turns a position on it into a position in the recording.
  std::int64_t audio_origin = 0;  // capture-rate samples before the first frame
  bool anchored = false;
  std::int64_t capture_origin = 0;  // samples from power-on to the capture's first sample
  std::int64_t captured = 0;
  std::string error;

  ~State() {
    // The context is released first so that the file is closed before it is removed. A recording
    // given up at any point, even inside open, leaves no temporary file this way.
    format.reset();
    if (!finished && !temporary.empty()) std::remove(temporary.c_str());
  }

  bool fail(const std::string& what) {
    // Keeps the first error, since later ones tend to follow from it. The result is false so that
    // callers can return it directly.
    if (error.empty()) error = what;
    return false;
  }

  bool write(AVPacket& packet, const AVCodecContext& codec, AVStream& stream) {
    // The encoder counts in its own time base, while the muxer may have chosen another for the
    // stream when the header was written. The times are converted just before the packet is handed
    // over.
    av_packet_rescale_ts(&packet, codec.time_base, stream.time_base);
    packet.stream_index = stream.index;
    const int result = av_interleaved_write_frame(format.get(), &packet);
    if (result < 0) return fail("cannot write " + settings.path + ": " + av_error_text(result));
    return true;
  }

  std::int64_t audio_end() const {
    // The sound lasts to the end of the last frame, hence the + 1. With frames 100 to 102 it is
    // the samples before refresh 103 less those before refresh 100, three refreshes of sound.
    // Without a frame the length is 0.
    return started ? samples_before_refresh(static_cast<std::int64_t>(last_frame) + 1,
                                            settings.capture_rate) -
                         audio_origin
                   : 0;
  }
};

VideoRecorder::VideoRecorder(std::unique_ptr<State> state) : s_(std::move(state)) {}
VideoRecorder::~VideoRecorder() = default;

std::unique_ptr<VideoRecorder> VideoRecorder::open(const RecordSettings& settings,
                                                   std::string& error) {
  // Encoder chatter stays out of the show's output; errors still reach standard error.
  av_log_set_level(AV_LOG_ERROR);
  auto s = std::make_unique<State>();
  s->settings = settings;
  const std::string& path = settings.path;
  s->form = video_form_for(path);
  if (s->form == nullptr) {
    error = "cannot record " + path + ": the name must end in one of " + video_extensions();
    return nullptr;
  }
  const VideoForm& form = *s->form;
  const AVCodec* video_codec = avcodec_find_encoder_by_name(form.video_encoder);
  const AVCodec* audio_codec = avcodec_find_encoder_by_name(form.audio_encoder);
  const AVOutputFormat* container = av_guess_format(form.container, nullptr, nullptr);
  // The encoders and the muxer are looked up before any file is made, so a build of FFmpeg lacking
  // one leaves nothing behind. If several are missing, the message names the muxer first, then the
  // video encoder, then the audio encoder.
  if (video_codec == nullptr || audio_codec == nullptr || container == nullptr) {
    const bool video = video_codec == nullptr;
    error = std::string("cannot record ") + form.extension + " files: this FFmpeg has no " +
            (container == nullptr
                 ? std::string(form.container) + " muxer"
                 : (video ? form.video_codec : form.audio_codec) + std::string(" encoder (") +
                       (video ? form.video_encoder : form.audio_encoder) + ")");
    return nullptr;
  }

  s->temporary = make_temporary(path, error);
  if (s->temporary.empty()) return nullptr;
  AVFormatContext* raw = nullptr;
  // The container is passed explicitly because the temporary name ends in random characters, from
  // which FFmpeg could not tell the format.
  if (avformat_alloc_output_context2(&raw, container, nullptr, s->temporary.c_str()) < 0) {
    error = "out of memory";
    return nullptr;
  }
  s->format.reset(raw);
  // Some containers keep the codec headers once in the file header instead of in the stream, and
  // both encoders must be told so before they are opened.
  const bool global_header = (container->flags & AVFMT_GLOBALHEADER) != 0;

  AVRational frame_period;
  // One refresh as an exact fraction of a second. Used as the time base, it makes a frame's
  // timestamp simply its index, with no rounding drift over a long show.
  av_reduce(&frame_period.num, &frame_period.den, pc::kDotsPerRefresh, pc::kDotClockHz,
            kMaxTimeBase);
  AVRational sample_aspect;
  // Scaling changes the shape of a stored pixel, and this makes up for it. Equal scales keep 5:6;
  // scale_x 2 with scale_y 1 gives 5:12, as each frame pixel is then two stored pixels wide.
  av_reduce(&sample_aspect.num, &sample_aspect.den,
            static_cast<std::int64_t>(kPixelAspectWidth) * settings.scale_y,
            static_cast<std::int64_t>(kPixelAspectHeight) * settings.scale_x, kMaxTimeBase);
  // RGB output is marked full range with no colour matrix; the YUV formats are marked limited
  // range with the BT.709 matrix. Players rely on these marks to get the colours back.
  const bool rgb = av_get_pix_fmt(form.pixel_format) == AV_PIX_FMT_BGR0;
  const auto configure = [&](AVCodecContext& c) {
    c.time_base = frame_period;
    c.framerate = av_inv_q(frame_period);
    c.sample_aspect_ratio = sample_aspect;
    c.color_range = rgb ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    c.colorspace = rgb ? AVCOL_SPC_RGB : AVCOL_SPC_BT709;
    c.color_primaries = AVCOL_PRI_BT709;
    c.color_trc = AVCOL_TRC_IEC61966_2_1;
    if (global_header) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  };
  const int lanes =
      settings.lanes > 0 ? settings.lanes : static_cast<int>(std::thread::hardware_concurrency());
  if (!s->video.open(*video_codec, form, configure, settings.scale_x, settings.scale_y, lanes,
                     error) ||
      !s->audio.open(*audio_codec, form, settings.capture_rate, global_header, error)) {
    error = "cannot record " + path + ": " + error;
    return nullptr;
  }

  s->video_stream = avformat_new_stream(s->format.get(), nullptr);
  s->audio_stream = avformat_new_stream(s->format.get(), nullptr);
  // The parameters are copied only after the encoders are open, because opening them is what fills
  // in the codec headers the container may need.
  if (s->video_stream == nullptr || s->audio_stream == nullptr ||
      avcodec_parameters_from_context(s->video_stream->codecpar, &s->video.context()) < 0 ||
      avcodec_parameters_from_context(s->audio_stream->codecpar, &s->audio.context()) < 0) {
    error = "out of memory";
    return nullptr;
  }
  s->video_stream->time_base = frame_period;
  s->video_stream->avg_frame_rate = av_inv_q(frame_period);
  s->video_stream->r_frame_rate = av_inv_q(frame_period);
  s->video_stream->sample_aspect_ratio = sample_aspect;
  s->audio_stream->time_base = s->audio.context().time_base;

  int result = avio_open(&s->format->pb, s->temporary.c_str(), AVIO_FLAG_WRITE);
  if (result < 0) {
    error = "cannot create " + path + ": " + av_error_text(result);
    return nullptr;
  }
  AVDictionary* options = nullptr;
  // avformat_write_header takes the options it knows and leaves the rest in the dictionary, which
  // is freed on success and failure alike.
  for (const auto& [key, value] : form.container_options) av_dict_set(&options, key, value, 0);
  result = avformat_write_header(s->format.get(), &options);
  av_dict_free(&options);
  if (result < 0) {
    error = "cannot write " + path + ": " + av_error_text(result);
    return nullptr;
  }
  // The sinks are stored inside the state itself, so they capture a plain pointer; a local
  // unique_ptr captured by reference would be gone after the move below.
  State* state = s.get();
  s->video_sink = [state](AVPacket& p) {
    return state->write(p, state->video.context(), *state->video_stream);
  };
  s->audio_sink = [state](AVPacket& p) {
    return state->write(p, state->audio.context(), *state->audio_stream);
  };
  return std::unique_ptr<VideoRecorder>(new VideoRecorder(std::move(s)));
}

bool VideoRecorder::add_frame(std::uint64_t number, const FrameRgb& rgb) {
  State& s = *s_;
  if (!s.error.empty()) return false;
  // The first frame fixes the zero point of both streams. Sound positions are worked out from
  // audio_origin, so it is set before audio_end is used.
  if (!s.started) {
    s.started = true;
    s.first_frame = number;
    s.audio_origin =
        samples_before_refresh(static_cast<std::int64_t>(number), s.settings.capture_rate);
  }
  std::string error;
  // Timestamps count from the first recorded frame: frames 100, 101 and 103 get 0, 1 and 3, so a
  // skipped number stays a gap in time instead of shifting later frames.
  if (!s.video.submit(static_cast<std::int64_t>(number - s.first_frame), rgb, s.video_sink,
                      error)) {
    return s.fail(error);
  }
  s.last_frame = number;
  ++s.frames;
  // Sound is encoded only up to the end of this frame, which keeps the two streams in step for the
  // interleaving muxer.
  if (!s.audio.encode_until(s.audio_end(), s.audio_sink, error)) return s.fail(error);
  return true;
}

bool VideoRecorder::add_audio(pc::Nanos now, std::span<const std::int16_t> stereo) {
  State& s = *s_;
  if (!s.error.empty()) return false;
  const auto count = static_cast<std::int64_t>(stereo.size() / 2);
  // Counted even before the first frame, because later positions are derived from the total.
  s.captured += count;
  if (!s.anchored) {
    s.anchored = true;
    // The first delivery ties the device's count to machine time. If now is 1000 samples from
    // power-on and 200 arrive, the capture began at 800. A later block of 300, bringing the total
    // to 500, then starts at 800 + 500 - 300 = 1000.
    s.capture_origin = samples_before(now, s.settings.capture_rate) - s.captured;
  }
  // Sound from before the first frame is not part of the recording.
  if (!s.started) return true;
  // The position is that of the block's first sample and can be negative when the block began
  // before the first frame.
  s.audio.add(s.capture_origin + s.captured - count - s.audio_origin, stereo);
  return true;
}

bool VideoRecorder::finish(std::string& error) {
  State& s = *s_;
  std::string step;
  // The steps depend on their order: both encoders are drained, then the trailer is written, the
  // file closed and the rename done. Each step is skipped after an error, so a failed recording
  // does not touch the target.
  if (s.error.empty() && !s.video.finish(s.video_sink, step)) s.fail(step);
  if (s.error.empty() && !s.audio.finish(s.audio_end(), s.audio_sink, step)) s.fail(step);
  if (s.error.empty()) {
    const int result = av_write_trailer(s.format.get());
    if (result < 0) s.fail("cannot write " + s.settings.path + ": " + av_error_text(result));
  }
  if (s.error.empty()) {
    // Buffered data is written out on closing, so a full disk may show up only here; the rename
    // has to wait for this result.
    const int result = avio_closep(&s.format->pb);
    if (result < 0) s.fail("cannot write " + s.settings.path + ": " + av_error_text(result));
  }
  if (s.error.empty()) {
    if (std::rename(s.temporary.c_str(), s.settings.path.c_str()) != 0) {
      s.fail("cannot write " + s.settings.path + ": " + std::strerror(errno));
    } else {
      // Set only once the file has its final name; until then the destructor removes the temporary
      // file.
      s.finished = true;
    }
  }
  error = s.error;
  return s.error.empty();
}

const std::string& VideoRecorder::error() const {
  return s_->error;
}

std::uint64_t VideoRecorder::frames() const {
  return s_->frames;
}

}  // namespace glimbor::host
