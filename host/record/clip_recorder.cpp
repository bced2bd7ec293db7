// The clip recorder: pictures merged into runs, placed on the format's grid of delays, their
// colours in one palette where they fit, encoded and muxed by FFmpeg into a temporary file.
#include "host/record/clip_recorder.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

#include "host/common/atomic_output.h"
#include "host/record/clip_colours.h"
#include "host/record/clip_timer.h"
#include "host/record/video_av.h"
#include "host/record/video_form.h"
#include "host/record/video_picture.h"

namespace glimbor::host {

namespace {
struct ClipForm {
  const char* extension;
  const char* name;  // for messages
  const char* encoder;
  const char* container;
  ClipGrid grid;
  const char* loop_option;      // the muxer's repeat count: 0 plays for ever
  bool paletted_by_frame;       // GIF: a frame may bring its own (local) palette
  bool final_delay_in_seconds;  // the muxer's final_delay: seconds (else grid units)
  CodecOptions options;
};

const std::array<ClipForm, 2>& clip_forms() {
  static const std::array<ClipForm, 2> kForms = {{
      // The encoder stores only the part of a frame that changed, where the palette is the
      // global one.
      {".gif", "GIF", "gif", "gif", kGifGrid, "loop", true, false, {}},
      // PNG's Paeth row filter: the repeated rows and columns of scaled frames cost almost
      // nothing (half the size of no filter; as small as trying every filter, faster).
      {".apng", "APNG", "apng", "apng", kApngGrid, "plays", false, true, {{"pred", "paeth"}}},
  }};
  return kForms;
}

const ClipForm* clip_form_for(const std::string& path) {
  const std::string ext = lower_extension(path);
  for (const ClipForm& form : clip_forms()) {
    if (ext == form.extension) return &form;
  }
  return nullptr;
}

// A clip's first frames are held back until its palette is known: their colours, up to this
// far into the clip, decide it (64 KB a frame held).
constexpr int kPaletteLookAheadSeconds = 10;
constexpr std::uint32_t kOpaque = 0xFF000000;
// Clears the lowest bit of alpha: an entry that differs without changing the colour or counting
// as transparent (below half).
constexpr std::uint32_t kOwnPaletteMark = 0xFEFFFFFF;

// Each frame pixel becomes a scale_x x scale_y block of its index.
void scale_indices(const std::array<std::uint8_t, kFramePixels>& indices, int scale_x, int scale_y,
                   AVFrame& picture) {
  const std::size_t width = static_cast<std::size_t>(kFrameWidth) * scale_x;
  for (int y = 0; y < kFrameHeight; ++y) {
    std::uint8_t* first =
        picture.data[0] + static_cast<std::ptrdiff_t>(y) * scale_y * picture.linesize[0];
    const std::uint8_t* in = indices.data() + static_cast<std::size_t>(y) * kFrameWidth;
    std::uint8_t* out = first;
    for (int x = 0; x < kFrameWidth; ++x, out += scale_x) std::memset(out, in[x], scale_x);
    for (int i = 1; i < scale_y; ++i) {
      std::memcpy(first + static_cast<std::ptrdiff_t>(i) * picture.linesize[0], first, width);
    }
  }
}
}  // namespace

bool is_clip_path(const std::string& path) {
  return clip_form_for(path) != nullptr;
}

std::string clip_extensions() {
  std::string list;
  for (const ClipForm& form : clip_forms()) {
    if (!list.empty()) list += ", ";
    list += form.extension;
  }
  return list;
}

struct ClipRecorder::State {
  State(const RecordSettings& s, const ClipForm& f) : settings(s), form(f), timer(f.grid) {}

  RecordSettings settings;
  const ClipForm& form;
  const AVCodec* codec = nullptr;
  const AVOutputFormat* container = nullptr;
  bool vga = false;
  AtomicOutput output;
  OutputFormatPtr format;  // closes its file before output removes it
  AVStream* stream = nullptr;
  CodecContextPtr encoder;
  FramePtr frame;
  AVPixelFormat pixel_format = AV_PIX_FMT_NONE;
  PictureConverter picture;  // full-colour frames: the picture in its look
  ClipTimer timer;
  bool showing = false;
  FrameRgb shown{};     // the show's picture now
  ClipPicture pending;  // the same, until the timer knows where it goes
  // Until the palette is settled: the frames to write, and their colours while they fit.
  bool settled = false;
  std::vector<std::pair<std::int64_t, ClipPicture>> waiting;
  ClipPalette palette;
  bool previous_shared = true;  // the last frame written was in the shared palette
  std::array<std::uint8_t, kPaletteSize> map{};
  std::array<std::uint8_t, kFramePixels> mapped{};
  FrameRgb rgb{};
  std::string error;

  bool fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }
  bool fail_write(int code) {
    return fail("cannot write " + settings.path + ": " + av_error_text(code));
  }

  // Opens the encoder in the chosen pixel format and writes the file's header.
  bool start() {
    encoder.reset(avcodec_alloc_context3(codec));
    frame.reset(av_frame_alloc());
    if (!encoder || !frame) return fail("out of memory");
    AVCodecContext& c = *encoder;
    c.pix_fmt = pixel_format;
    c.width = kFrameWidth * settings.scale_x;
    c.height = kFrameHeight * settings.scale_y;
    c.time_base = AVRational{1, form.grid.units_per_second};
    c.sample_aspect_ratio = picture_sample_aspect(settings.scale_x, settings.scale_y);
    if ((container->flags & AVFMT_GLOBALHEADER) != 0) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    std::string step;
    if (!open_encoder(c, *codec, form.options, step)) {
      return fail("cannot record " + settings.path + ": " + step);
    }
    if (pixel_format == AV_PIX_FMT_RGB24 &&
        !picture.configure(AV_PIX_FMT_RGB24, settings.scale_x, settings.scale_y, settings.look,
                           step)) {
      return fail("cannot record " + settings.path + ": " + step);
    }
    stream = avformat_new_stream(format.get(), nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, &c) < 0) {
      return fail("out of memory");
    }
    stream->time_base = c.time_base;
    stream->sample_aspect_ratio = c.sample_aspect_ratio;
    AVDictionary* options = nullptr;
    av_dict_set(&options, form.loop_option, "0", 0);
    const int result = avformat_write_header(format.get(), &options);
    av_dict_free(&options);
    return result >= 0 || fail_write(result);
  }

  // The palette is known: up to 256 colours of the clip's start (all of it when whole). GIF
  // frames in it share it, the others carry their own; an APNG has one palette for all its
  // frames, so it is paletted only when the whole clip fits, else in full colour.
  bool settle(bool whole) {
    settled = true;
    pixel_format = form.paletted_by_frame || (whole && !vga) ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_RGB24;
    if (!start()) return false;
    for (const auto& [time, frame_picture] : waiting) {
      if (!encode(time, frame_picture)) return false;
    }
    waiting.clear();
    waiting.shrink_to_fit();
    return true;
  }

  bool write(std::int64_t time, const ClipPicture& p) {
    if (!settled) {
      if (time < std::int64_t{kPaletteLookAheadSeconds} * form.grid.units_per_second &&
          palette.add(p.colours)) {
        waiting.emplace_back(time, p);
        return true;
      }
      if (!settle(false)) return false;
    }
    return encode(time, p);
  }

  bool encode(std::int64_t time, const ClipPicture& p) {
    AVFrame& f = *frame;
    // The encoder may still hold the last picture: then draw into a new one.
    if (f.buf[0] == nullptr || av_frame_is_writable(&f) == 0) {
      av_frame_unref(&f);
      f.format = pixel_format;
      f.width = encoder->width;
      f.height = encoder->height;
      if (av_frame_get_buffer(&f, 0) < 0) return fail("out of memory");
    }
    if (pixel_format == AV_PIX_FMT_PAL8) {
      std::span<const std::uint32_t> colours = palette.colours();
      const bool shared = palette.find(p.colours, map);
      if (shared) {
        for (std::size_t i = 0; i < kFramePixels; ++i) mapped[i] = map[p.indices[i]];
      } else {
        colours = p.colours;  // where the show's palette has changed: the frame's own
        mapped = p.indices;
      }
      scale_indices(mapped, settings.scale_x, settings.scale_y, f);
      auto* entries = reinterpret_cast<std::uint32_t*>(f.data[1]);
      for (std::size_t i = 0; i < kPaletteSize; ++i) {
        entries[i] = kOpaque | (i < colours.size() ? colours[i] : 0);
      }
      // The GIF encoder stores a frame in the shared palette as its difference from the frame
      // before by comparing indices, also when that one had its own palette, whose indices
      // mean other colours. The first shared frame after one is marked (an alpha GIF does not
      // store) to give it a palette of its own: it is stored whole.
      if (shared && !previous_shared) entries[kPaletteSize - 1] &= kOwnPaletteMark;
      previous_shared = shared;
    } else {
      picture_to_rgb(p, rgb);
      picture.convert(rgb, f);
    }
    f.pts = time;
    return send(&f);
  }

  // Hands a frame (null: the end) to the encoder and its packets to the muxer.
  bool send(const AVFrame* f) {
    int result = avcodec_send_frame(encoder.get(), f);
    if (result < 0)
      return fail("the " + std::string(form.name) + " encoder failed: " + av_error_text(result));
    for (;;) {
      PacketPtr packet(av_packet_alloc());
      if (!packet) return fail("out of memory");
      result = avcodec_receive_packet(encoder.get(), packet.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) {
        return fail("the " + std::string(form.name) + " encoder failed: " + av_error_text(result));
      }
      av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      result = av_interleaved_write_frame(format.get(), packet.get());
      if (result < 0) return fail_write(result);
    }
  }
};

ClipRecorder::ClipRecorder(std::unique_ptr<State> state) : s_(std::move(state)) {}
ClipRecorder::~ClipRecorder() = default;

std::unique_ptr<ClipRecorder> ClipRecorder::open(const RecordSettings& settings,
                                                 std::string& error) {
  av_log_set_level(AV_LOG_ERROR);
  const std::string& path = settings.path;
  const ClipForm* form = clip_form_for(path);  // a clip's name: is_clip_path
  auto s = std::make_unique<State>(settings, *form);
  s->codec = avcodec_find_encoder_by_name(form->encoder);
  s->container = av_guess_format(form->container, nullptr, nullptr);
  if (s->codec == nullptr || s->container == nullptr) {
    error = std::string("cannot record ") + form->extension + " files: this FFmpeg has no " +
            form->name + (s->codec == nullptr ? " encoder" : " muxer");
    return nullptr;
  }
  s->vga = resolve_look(settings.look, kFrameHeight * settings.scale_y) == Look::vga;
  if (s->vga && form->paletted_by_frame) {
    error = "cannot record " + path +
            " in the vga look: its pictures have far more colours than the 256 of a GIF frame; "
            "record an .apng, which keeps every colour, or the sharp look";
    return nullptr;
  }
  if (!s->output.open(path, error)) return nullptr;
  const char* file = s->output.temporary_path().c_str();
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, s->container, nullptr, file) < 0) {
    error = "out of memory";
    return nullptr;
  }
  s->format.reset(raw);
  const int result = avio_open(&s->format->pb, file, AVIO_FLAG_WRITE);
  if (result < 0) {
    error = "cannot create " + path + ": " + av_error_text(result);
    return nullptr;
  }
  // The vga look's colours fit no palette: full colour from the start.
  if (s->vga && !s->settle(false)) {
    error = s->error;
    return nullptr;
  }
  return std::unique_ptr<ClipRecorder>(new ClipRecorder(std::move(s)));
}

bool ClipRecorder::add(std::int64_t refresh, const FrameRgb& rgb) {
  State& s = *s_;
  if (!s.error.empty()) return false;
  // A run of the same picture is one frame.
  if (s.showing && rgb == s.shown) return true;
  s.showing = true;
  s.shown = rgb;
  for (const std::int64_t time : s.timer.change(refresh)) {
    if (!s.write(time, s.pending)) return false;
  }
  if (!index_colours(rgb, s.pending)) {
    return s.fail("cannot record " + s.settings.path + ": a frame has more than 256 colours");
  }
  return true;
}

bool ClipRecorder::finish(std::int64_t refresh, std::string& error) {
  State& s = *s_;
  const ClipTimer::Ending ending = s.timer.end(refresh);
  for (const std::int64_t time : ending.times) {
    if (!s.error.empty() || !s.write(time, s.pending)) break;
  }
  if (s.error.empty() && !s.settled) s.settle(true);
  if (s.error.empty()) s.send(nullptr);
  if (s.error.empty()) {
    // The last frame lasts to the clip's end.
    const std::string delay =
        std::to_string(ending.last_delay) +
        (s.form.final_delay_in_seconds ? "/" + std::to_string(s.form.grid.units_per_second) : "");
    if (av_opt_set(s.format->priv_data, "final_delay", delay.c_str(), 0) < 0) {
      s.fail("cannot record " + s.settings.path + ": the muxer has no final delay");
    }
  }
  if (s.error.empty()) {
    const int result = av_write_trailer(s.format.get());
    if (result < 0) s.fail_write(result);
  }
  if (s.error.empty()) {
    const int result = avio_closep(&s.format->pb);
    if (result < 0) s.fail_write(result);
  }
  std::string step;
  if (s.error.empty() && !s.output.commit(step)) s.fail(step);
  error = s.error;
  return s.error.empty();
}

const std::string& ClipRecorder::error() const {
  return s_->error;
}

}  // namespace glimbor::host
