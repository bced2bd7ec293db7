// The recorder: encoders, the muxer, and the temporary file that becomes the target at the end.
#include "host/record/record.h"

#include <algorithm>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/rational.h>
}

#include "host/common/atomic_output.h"
#include "host/common/vga_timeline.h"
#include "host/record/clip_recorder.h"
#include "host/record/encoder_plan.h"
#include "host/record/video_audio.h"
#include "host/record/video_lanes.h"
#include "host/record/webm_display.h"

namespace glimbor::host {

namespace {
// Records presented frames and captured sound into one container through FFmpeg, or the pictures
// alone through a ClipRecorder when the path names a clip. open() picks the form, opens encoders
// and muxer and writes the header; from then on encoded packets reach the muxer through two sinks
// that call State::write. Frames set the clock: next_pts says how far the recording reaches, and
// sound is encoded up to that point after a frame is added. The first error stays in State and
// makes later frames, sound and finish() fail. finish() must end a recording, since only there is
// the temporary file committed as the target.
constexpr int kDisplayAspectWidth = 4;
constexpr int kDisplayAspectHeight = 3;
// Bound for numerator and denominator of the reduced frame period; 2^30 still fits the int fields
// of an AVRational.
constexpr int kMaxTimeBase = 1 << 30;
constexpr const char* kTitle = "glimbor";
constexpr const char* kPipedExtension = ".mkv";
constexpr const char* kStandardOutputUrl = "pipe:1";
// Sound kept from before the first frame: a tenth of a second, several refreshes.
constexpr int kEarlyPerSecond = 10;

}  // namespace

// For a clip, form, format and both streams stay null, so code that uses them must come after the
// check for a clip.
struct VideoRecorder::State {
  RecordSettings settings;
  const VideoForm* form = nullptr;
  AtomicOutput output;
  OutputFormatPtr format;
  // Both streams belong to format and are freed with it; this one stays null for a form that has
  // sound only.
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  VideoLanes video;
  AudioTrack audio;
  PacketSink video_sink;
  PacketSink audio_sink;
  // The recording's frames are numbered from 0 (pts); its audio sample j plays with the frame
  // at pts p when samples_before_refresh(p) <= j.
  std::int64_t next_pts = 0;
  bool started = false;           // the show's first frame has come
  std::uint64_t first_frame = 0;  // its refresh number
  std::int64_t lead = 0;          // its pts: the frames before it are stills
  std::int64_t audio_shift = 0;   // recording sample minus sample since power-on
  std::uint64_t frames = 0;
  bool anchored = false;
  std::int64_t capture_origin = 0;  // samples from power-on to the capture's first sample
  std::int64_t captured = 0;        // samples the capture device has delivered
  // Before the first frame: the latest samples (a frame comes once its field has been drawn,
  // after the sound of its time), from sample early_first since power-on.
  std::vector<std::int16_t> early;
  std::int64_t early_first = 0;
  struct Chapter {
    std::int64_t start = 0;  // pts
    std::string name;
  };
  std::vector<Chapter> chapters;
  AVRational frame_period{};           // the frames' time base
  std::unique_ptr<ClipRecorder> clip;  // a clip: the pictures alone, in their own file
  std::string error;

  // Unfinished: the muxer closes before the temporary file is removed.
  ~State() { format.reset(); }

  // Keeps the first error, as later ones are usually its consequences, and returns false so that
  // callers can return the call itself.
  bool fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }

  // Packets come stamped in the encoder's time base. The stream's own is read afresh here because
  // avformat_write_header may have replaced the one open() asked for. The muxer holds packets back
  // as needed to interleave picture and sound by time.
  bool write(AVPacket& packet, const AVCodecContext& codec, AVStream& stream) {
    av_packet_rescale_ts(&packet, codec.time_base, stream.time_base);
    packet.stream_index = stream.index;
    const int result = av_interleaved_write_frame(format.get(), &packet);
    if (result < 0) return fail("cannot write " + settings.path + ": " + av_error_text(result));
    return true;
  }

  // The chapters into the container, ending where the next begins; the last at the end.
  bool write_chapters() {
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      const std::int64_t end = i + 1 < chapters.size() ? chapters[i + 1].start : next_pts;
      // An empty chapter is left out, such as one started after the last frame. With chapters at
      // 0, 120 and 300 and next_pts 300, the container gets 0 to 120 and 120 to 300.
      if (end <= chapters[i].start) continue;
      // Allocated by FFmpeg's allocator because the format context frees its chapters itself.
      auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
      if (chapter == nullptr) return fail("out of memory");
      chapter->id = static_cast<std::int64_t>(format->nb_chapters) + 1;
      chapter->time_base = frame_period;
      chapter->start = chapters[i].start;
      chapter->end = end;
      int count = static_cast<int>(format->nb_chapters);
      // The title is set before the chapter joins the list, and a failed add leaves the list as it
      // was. In both failures the chapter still belongs to this function, which frees it.
      if (av_dict_set(&chapter->metadata, "title", chapters[i].name.c_str(), 0) < 0 ||
          av_dynarray_add_nofree(&format->chapters, &count, chapter) < 0) {
        av_dict_free(&chapter->metadata);
        av_free(chapter);
        return fail("out of memory");
      }
      // The array helper counts in an int while the context's field is unsigned, so the new count
      // is copied back by hand.
      format->nb_chapters = static_cast<unsigned>(count);
    }
    return true;
  }

  // Where the sound of the frames so far ends.
  std::int64_t audio_end() const { return samples_before_refresh(next_pts, settings.capture_rate); }

  // Takes one picture at pts. next_pts moves to pts + 1 rather than by one, so skipped refreshes
  // leave a gap in the numbering while frames counts only the pictures taken. After a failure
  // neither the picture nor any later one is counted.
  bool add(std::int64_t pts, const FrameRgb& rgb) {
    if (!error.empty()) return false;
    if (clip) {
      if (!clip->add(pts, rgb)) return fail(clip->error());
      next_pts = pts + 1;
      ++frames;
      return true;
    }
    std::string step;
    if (video_stream != nullptr && !video.submit(pts, rgb, video_sink, step)) return fail(step);
    next_pts = pts + 1;
    ++frames;
    // audio_end() reads next_pts, so it must have moved first: the sound then reaches the end of
    // the frame just added. A form without video goes this way too, its frames serving only as the
    // clock.
    if (!audio.encode_until(audio_end(), audio_sink, step)) return fail(step);
    return true;
  }
};

VideoRecorder::VideoRecorder(std::unique_ptr<State> state) : s_(std::move(state)) {}
// Defined here because State is complete only in this file, and unique_ptr needs the complete type
// to destroy it.
VideoRecorder::~VideoRecorder() = default;

std::unique_ptr<VideoRecorder> VideoRecorder::open(const RecordSettings& settings,
                                                   std::string& error) {
  // Encoder chatter stays out of the show's output; errors still reach standard error.
  av_log_set_level(AV_LOG_ERROR);
  auto s = std::make_unique<State>();
  s->settings = settings;
  const std::string& path = settings.path;
  // Standard output gets Matroska, the one form that streams (MP4 needs to seek back).
  const bool piped = path == kStandardOutput;
  if (!piped && is_clip_path(path)) {
    // A clip has its own file and encoder, so none of the container setup below applies to it.
    s->clip = ClipRecorder::open(settings, error);
    if (!s->clip) return nullptr;
    return std::unique_ptr<VideoRecorder>(new VideoRecorder(std::move(s)));
  }
  s->form = video_form_for(piped ? std::string(kPipedExtension) : path);
  if (s->form == nullptr) {
    error = "cannot record " + path + ": the name must end in one of " + video_extensions() + ", " +
            clip_extensions();
    return nullptr;
  }
  // The form found by name may have a variant for the chosen quality; from here on the variant
  // counts.
  s->form = &video_form_at(*s->form, settings.quality);
  const VideoForm& form = *s->form;
  const bool has_video = form.video_encoder != nullptr;
  const AVCodec* video_codec =
      has_video ? avcodec_find_encoder_by_name(form.video_encoder) : nullptr;
  const AVCodec* audio_codec = avcodec_find_encoder_by_name(form.audio_encoder);
  const AVOutputFormat* container = av_guess_format(form.container, nullptr, nullptr);
  if ((has_video && video_codec == nullptr) || audio_codec == nullptr || container == nullptr) {
    const bool video = has_video && video_codec == nullptr;
    // One message for three possible lacks, the muxer named first, then the video encoder, then
    // the audio encoder.
    error = std::string("cannot record ") + form.extension + " files: this FFmpeg has no " +
            (container == nullptr
                 ? std::string(form.container) + " muxer"
                 : (video ? form.video_codec : form.audio_codec) + std::string(" encoder (") +
                       (video ? form.video_encoder : form.audio_encoder) + ")");
    return nullptr;
  }

  // Opened only once the encoders and the muxer are known to exist, so an unsupported form returns
  // before any output is touched.
  if (!piped && !s->output.open(path, error)) return nullptr;
  const char* file = piped ? kStandardOutputUrl : s->output.temporary_path().c_str();
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, container, nullptr, file) < 0) {
    error = "out of memory";
    return nullptr;
  }
  s->format.reset(raw);
  // Such containers keep the codec's setup data once in their header, so the encoders must hand it
  // over apart from the packets.
  const bool global_header = (container->flags & AVFMT_GLOBALHEADER) != 0;

  AVRational frame_period;
  // Dots per refresh over dots per second is the length of a refresh in seconds. As a fraction it
  // serves as the time base, so pts n is refresh n and no rounding adds up over a long recording.
  av_reduce(&frame_period.num, &frame_period.den, pc::kDotsPerRefresh, pc::kDotClockHz,
            kMaxTimeBase);
  s->frame_period = frame_period;
  const AVRational sample_aspect = picture_sample_aspect(settings.scale_x, settings.scale_y);
  const bool rgb = has_video && av_get_pix_fmt(form.pixel_format) == AV_PIX_FMT_BGR0;
  // Handed to the video encoder's setup. It refers to locals of open(), so it must not be called
  // after open() returns.
  const auto configure = [&](AVCodecContext& c) {
    c.time_base = frame_period;
    c.framerate = av_inv_q(frame_period);
    c.sample_aspect_ratio = sample_aspect;
    // A bgr0 picture stays RGB in full range; the other formats are marked as YUV in limited range
    // with the BT.709 matrix.
    c.color_range = rgb ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    c.colorspace = rgb ? AVCOL_SPC_RGB : AVCOL_SPC_BT709;
    c.color_primaries = AVCOL_PRI_BT709;
    c.color_trc = AVCOL_TRC_IEC61966_2_1;
    if (global_header) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  };
  if (has_video) {
    CodecOptions video_options = form.video_options;
    const CodecOptions& quality =
        form.quality_options.at(static_cast<std::size_t>(settings.quality));
    video_options.insert(video_options.end(), quality.begin(), quality.end());
    // The product is 1 just for a 1 x 1 scale; even 1 x 2 leaves the unscaled options out.
    if (settings.scale_x * settings.scale_y == 1) {
      video_options.insert(video_options.end(), form.unscaled_options.begin(),
                           form.unscaled_options.end());
    }
    if (!s->video.open(*video_codec, form, video_options, configure, settings.look,
                       settings.scale_x, settings.scale_y, usable_cpus(), error)) {
      error = "cannot record " + path + ": " + error;
      return nullptr;
    }
    s->video_stream = avformat_new_stream(s->format.get(), nullptr);
    // Copied only after the encoder is open, because opening fills in the setup data that the
    // muxer writes into its header.
    if (s->video_stream == nullptr ||
        avcodec_parameters_from_context(s->video_stream->codecpar, &s->video.context()) < 0) {
      error = "out of memory";
      return nullptr;
    }
    // A wish only: the muxer may choose another time base when the header is written.
    s->video_stream->time_base = frame_period;
    s->video_stream->avg_frame_rate = av_inv_q(frame_period);
    s->video_stream->r_frame_rate = av_inv_q(frame_period);
    s->video_stream->sample_aspect_ratio = sample_aspect;
  }
  if (!s->audio.open(*audio_codec, form, settings.capture_rate, global_header, settings.fade_in,
                     error)) {
    error = "cannot record " + path + ": " + error;
    return nullptr;
  }
  s->audio_stream = avformat_new_stream(s->format.get(), nullptr);
  if (s->audio_stream == nullptr ||
      avcodec_parameters_from_context(s->audio_stream->codecpar, &s->audio.context()) < 0) {
    error = "out of memory";
    return nullptr;
  }
  s->audio_stream->time_base = s->audio.context().time_base;

  av_dict_set(&s->format->metadata, "title", kTitle, 0);
  // The header needs all streams in place and an open output, so this follows the setup of both
  // encoders.
  int result = avio_open(&s->format->pb, file, AVIO_FLAG_WRITE);
  if (result < 0) {
    error = "cannot create " + path + ": " + av_error_text(result);
    return nullptr;
  }
  AVDictionary* options = nullptr;
  for (const auto& [key, value] : form.container_options) av_dict_set(&options, key, value, 0);
  result = avformat_write_header(s->format.get(), &options);
  // avformat_write_header leaves the options it did not use in the dictionary, so it is freed
  // whether the call failed or not.
  av_dict_free(&options);
  if (result < 0) {
    error = "cannot write " + path + ": " + av_error_text(result);
    return nullptr;
  }
  // The sinks live inside State, so they hold a plain pointer; an owning one would keep State
  // alive forever. The pointer stays good when the unique_ptr moves, as State itself stays where
  // it is on the heap.
  State* state = s.get();
  s->video_sink = [state](AVPacket& p) {
    return state->write(p, state->video.context(), *state->video_stream);
  };
  s->audio_sink = [state](AVPacket& p) {
    return state->write(p, state->audio.context(), *state->audio_stream);
  };
  return std::unique_ptr<VideoRecorder>(new VideoRecorder(std::move(s)));
}

// number counts refreshes since power-on. The first call ties it to the recording: after 3 stills,
// first number 500 gets pts 3 and number 502 gets pts 5, leaving pts 4 without a picture.
bool VideoRecorder::add_frame(std::uint64_t number, const FrameRgb& rgb) {
  State& s = *s_;
  if (!s.started) {
    s.started = true;
    s.first_frame = number;
    s.lead = s.next_pts;
    // Maps power-on samples to recording samples so that the sound of refresh number falls on the
    // frame at lead. Fixed once, so picture and sound keep the same offset from here on.
    s.audio_shift =
        samples_before_refresh(s.lead, s.settings.capture_rate) -
        samples_before_refresh(static_cast<std::int64_t>(number), s.settings.capture_rate);
    // The kept sound is still numbered from power-on and takes the same shift as the blocks that
    // follow it, so the two join without a seam.
    if (!s.early.empty()) s.audio.add(s.early_first + s.audio_shift, s.early);
    s.early.clear();
  }
  return s.add(s.lead + static_cast<std::int64_t>(number - s.first_frame), rgb);
}

// Takes the next free pts and does not start the show, so captured sound goes on waiting in early
// until add_frame comes.
bool VideoRecorder::add_still(const FrameRgb& rgb) {
  return s_->add(s_->next_pts, rgb);
}

void VideoRecorder::start_chapter(const std::string& name) {
  auto& chapters = s_->chapters;
  if (!chapters.empty() && chapters.back().start == s_->next_pts) {
    chapters.back().name = name;  // no frame since the last one began
  } else {
    // The chapter begins with the next frame to be added, not with the last one.
    chapters.push_back({s_->next_pts, name});
  }
}

// The first block ties the sample count to the clock: its end is taken to be now. If now is sample
// 48000 and the block has 480 stereo pairs, capture_origin is 47520. A second block of 480 then
// starts at 48000 whatever its own now says, so uneven delivery opens no gaps.
bool VideoRecorder::add_audio(pc::Nanos now, std::span<const std::int16_t> stereo) {
  State& s = *s_;
  if (!s.error.empty()) return false;
  if (s.clip) return true;  // a clip has no sound
  // The samples are interleaved left and right; positions and counts are in pairs.
  const auto count = static_cast<std::int64_t>(stereo.size() / 2);
  s.captured += count;
  if (!s.anchored) {
    s.anchored = true;
    s.capture_origin = samples_before(now, s.settings.capture_rate) - s.captured;
  }
  const std::int64_t first = s.capture_origin + s.captured - count;
  if (s.started) {
    s.audio.add(first + s.audio_shift, stereo);
    return true;
  }
  // Sound from before the show's first recorded frame is not part of the recording: what may
  // yet be is kept.
  if (s.early.empty()) s.early_first = first;
  s.early.insert(s.early.end(), stereo.begin(), stereo.end());
  // Counted in single values, not pairs: at 48000 Hz it is 9600 values, or 4800 pairs.
  const auto keep = static_cast<std::size_t>(2 * s.settings.capture_rate / kEarlyPerSecond);
  if (s.early.size() > keep) {
    // Rounded down to an even number so that left and right never change places. With 10560 values
    // and 9600 to keep, 960 go and early_first moves on by 480 pairs.
    const std::size_t drop = (s.early.size() - keep) / 2 * 2;
    s.early.erase(s.early.begin(), s.early.begin() + static_cast<std::ptrdiff_t>(drop));
    s.early_first += static_cast<std::int64_t>(drop / 2);
  }
  return true;
}

// The steps depend on their order: drain the encoders, add chapters, write the trailer, close,
// correct the display size, commit. Each runs only while there is no error, so a failed recording
// never replaces the target.
bool VideoRecorder::finish(bool fade, std::string& error) {
  State& s = *s_;
  std::string step;
  // A container without a single frame is a file players refuse.
  if (s.frames == 0) s.fail("cannot record " + s.settings.path + ": no frame to record");
  if (s.clip) {
    if (s.error.empty() && !s.clip->finish(s.next_pts, step)) s.fail(step);
    error = s.error;
    return s.error.empty();
  }
  if (s.error.empty() && s.video_stream != nullptr && !s.video.finish(s.video_sink, step)) {
    s.fail(step);
  }
  if (s.error.empty() && !s.audio.finish(s.audio_end(), fade, s.audio_sink, step)) s.fail(step);
  // Its result needs no check because a failure is already in s.error. The trailer is the last
  // point at which the muxer can take in chapters.
  if (s.error.empty()) s.write_chapters();
  if (s.error.empty()) {
    const int result = av_write_trailer(s.format.get());
    if (result < 0) s.fail("cannot write " + s.settings.path + ": " + av_error_text(result));
  }
  if (s.error.empty()) {
    // Closing flushes what is still buffered, so a full disk may show only here. It must also come
    // before the header is patched, which opens the file a second time.
    const int result = avio_closep(&s.format->pb);
    if (result < 0) s.fail("cannot write " + s.settings.path + ": " + av_error_text(result));
  }
  // Standard output has no open AtomicOutput, so it skips both this correction and the commit.
  if (s.error.empty() && s.output.is_open() && s.form->display_size_in_pixels &&
      s.video_stream != nullptr) {
    // 4:3 whatever the scale: the coded width over three quarters of it.
    const AVCodecParameters& v = *s.video_stream->codecpar;
    const AVRational sar = s.video_stream->sample_aspect_ratio;
    // Must equal the width the muxer wrote, as the header is searched for that value. For 320 x
    // 200 with 5:6 pixels it is 267, replaced by 320 x 240. Square pixels give the coded width
    // itself, and nothing needs correcting.
    const auto rounded = static_cast<int>(av_rescale(v.width, sar.num, sar.den));
    if (rounded != v.width &&
        !set_webm_display_size(s.output.temporary_path(), rounded, v.height, v.width,
                               v.width * kDisplayAspectHeight / kDisplayAspectWidth, step)) {
      s.fail("cannot write " + s.settings.path + ": " + step);
    }
  }
  if (s.error.empty() && s.output.is_open() && !s.output.commit(step)) s.fail(step);
  error = s.error;
  return s.error.empty();
}

const std::string& VideoRecorder::error() const {
  return s_->error;
}

// Pictures taken, stills included; refreshes skipped between them do not count.
std::uint64_t VideoRecorder::frames() const {
  return s_->frames;
}

}  // namespace glimbor::host
