// Audio of a recording: placed by sample number, converted, framed and encoded.
#include "host/record/video_audio.h"

#include "host/common/fade_tail.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace glimbor::host {

namespace {
// Positions and counts below are per channel, while pending_ is interleaved, so its indexes are
// those counts times kChannels.
constexpr int kChannels = 2;
// Frame size for encoders that take any (FLAC's own default block).
constexpr int kDefaultFrameSize = 4096;

// Prefers signed 16-bit, the form the captured samples already have, also when the codec lists no
// formats. Otherwise it takes the codec's first listed format, and the resampler set up in open()
// converts to it.
AVSampleFormat choose_format(const AVCodec& codec) {
  if (codec.sample_fmts == nullptr) return AV_SAMPLE_FMT_S16;
  for (const AVSampleFormat* f = codec.sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (*f == AV_SAMPLE_FMT_S16) return *f;
  }
  return codec.sample_fmts[0];
}
}  // namespace

AudioTrack::~AudioTrack() {
  if (fifo_ != nullptr) av_audio_fifo_free(fifo_);
}

bool AudioTrack::open(const AVCodec& codec, const VideoForm& form, int capture_rate,
                      bool global_header, bool fade_in, std::string& error) {
  capture_rate_ = capture_rate;
  // Counted at the capture rate, since both fades work on pending_ before rate conversion.
  fade_samples_ = static_cast<std::int64_t>(capture_rate) * kFadeMilliseconds / 1000;
  fade_in_samples_ = fade_in ? fade_samples_ : 0;
  codec_.reset(avcodec_alloc_context3(&codec));
  frame_.reset(av_frame_alloc());
  if (!codec_ || !frame_) {
    error = "out of memory";
    return false;
  }
  AVCodecContext& c = *codec_;
  c.sample_fmt = choose_format(codec);
  c.sample_rate = form.audio_rate;
  c.ch_layout = AV_CHANNEL_LAYOUT_STEREO;
  c.time_base = AVRational{1, form.audio_rate};
  c.bit_rate = form.audio_bit_rate;
  // Flags, format and rates must be set before open_encoder; frame_size and initial_padding are
  // read only after it.
  if (global_header) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (!open_encoder(c, codec, form.audio_options, error)) return false;
  const bool any_size = (codec.capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
  // An encoder that takes any size, or states none, gets kDefaultFrameSize.
  frame_size_ = c.frame_size > 0 && !any_size ? c.frame_size : kDefaultFrameSize;
  // In samples at the encoder's rate; encode_frames adds it to each frame's pts.
  if (form.container_keeps_audio_delay) pts_offset_ = c.initial_padding;

  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* swr = nullptr;
  if (swr_alloc_set_opts2(&swr, &stereo, c.sample_fmt, c.sample_rate, &stereo, AV_SAMPLE_FMT_S16,
                          capture_rate, 0, nullptr) < 0 ||
      swr_init(swr) < 0) {
    // resampler_ does not own the context yet, so this failure path frees it here.
    swr_free(&swr);
    error = "cannot convert the audio for the encoder";
    return false;
  }
  resampler_.reset(swr);
  // Room for one frame to start with; convert() grows it as needed.
  fifo_ = av_audio_fifo_alloc(c.sample_fmt, kChannels, frame_size_);
  if (fifo_ == nullptr) {
    error = "out of memory";
    return false;
  }
  return true;
}

// Keeps pending_ one unbroken run from pending_first_, whatever position a block arrives at. With
// pending_first_ 1000 and 500 samples held, next is 1500: a block of 300 at 1400 loses its first
// 100, and one at 1600 gets 100 samples of silence before it.
void AudioTrack::add(std::int64_t first, std::span<const std::int16_t> stereo) {
  const std::int64_t next = pending_first_ + static_cast<std::int64_t>(pending_.size()) / kChannels;
  std::int64_t count = static_cast<std::int64_t>(stereo.size()) / kChannels;
  std::size_t skip = 0;
  if (first < next) {
    // Already placed (or before the start): keep only what lies after.
    const std::int64_t drop = std::min(next - first, count);
    skip = static_cast<std::size_t>(drop) * kChannels;
    count -= drop;
  } else if (first > next) {
    pending_.resize(pending_.size() + static_cast<std::size_t>(first - next) * kChannels, 0);
  }
  if (count > 0) pending_.insert(pending_.end(), stereo.begin() + skip, stereo.end());
}

// Moves the first count samples of pending_ through the fade-in and the resampler into the FIFO. A
// count of 0 flushes the resampler instead.
bool AudioTrack::convert(std::int64_t count, std::string& error) {
  const int in = static_cast<int>(count);
  // An upper bound that includes what the resampler still holds from earlier calls; the real
  // number is out, below.
  const int room = swr_get_out_samples(resampler_.get(), in);
  if (room > 0 && av_audio_fifo_realloc(fifo_, av_audio_fifo_size(fifo_) + room) < 0) {
    error = "out of memory";
    return false;
  }
  // The FIFO's planes (or its one plane for interleaved formats), after what it holds.
  std::vector<std::uint8_t> converted;
  const int bytes =
      av_samples_get_buffer_size(nullptr, kChannels, std::max(room, 1), codec_->sample_fmt, 1);
  converted.resize(static_cast<std::size_t>(std::max(bytes, 0)));
  std::uint8_t* planes[kChannels] = {};
  av_samples_fill_arrays(planes, nullptr, converted.data(), kChannels, std::max(room, 1),
                         codec_->sample_fmt, 1);
  if (pending_first_ < fade_in_samples_) {
    // The ramp may span several calls, so its position comes from pending_first_. With a fade of
    // 4000 samples, pending_first_ at 3500 and count 1000, only the first 500 are scaled.
    const std::int64_t rising = std::min(fade_in_samples_ - pending_first_, count);
    fade_in(std::span<std::int16_t>(pending_).first(static_cast<std::size_t>(rising) * kChannels),
            static_cast<std::size_t>(pending_first_), static_cast<std::size_t>(fade_in_samples_));
  }
  const auto* source = reinterpret_cast<const std::uint8_t*>(pending_.data());
  // A null source tells swr_convert that input has ended, and it gives out its buffered tail.
  const int out = swr_convert(resampler_.get(), planes, room, count > 0 ? &source : nullptr, in);
  if (out < 0) {
    error = "cannot convert the audio: " + av_error_text(out);
    return false;
  }
  if (out > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), out) != out) {
    error = "out of memory";
    return false;
  }
  // Both steps go together: pending_first_ must stay the position of the first sample in pending_.
  pending_.erase(pending_.begin(),
                 pending_.begin() + static_cast<std::ptrdiff_t>(count) * kChannels);
  pending_first_ += count;
  return true;
}

// Hands over one frame, or null to start draining the encoder, then passes on every packet that is
// ready.
bool AudioTrack::send(const AVFrame* frame, const PacketSink& sink, std::string& error) {
  int result = avcodec_send_frame(codec_.get(), frame);
  if (result < 0) {
    error = "the audio encoder failed: " + av_error_text(result);
    return false;
  }
  PacketPtr packet(av_packet_alloc());
  if (!packet) {
    error = "out of memory";
    return false;
  }
  for (;;) {
    result = avcodec_receive_packet(codec_.get(), packet.get());
    // EAGAIN means the encoder wants more input, EOF that it is drained; both are the normal end
    // here.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      error = "the audio encoder failed: " + av_error_text(result);
      return false;
    }
    if (!sink(*packet)) {
      error = "cannot write the audio";
      return false;
    }
  }
}

// Cuts the FIFO into encoder frames. With 2500 samples and a frame size of 1024, two frames go out
// and 452 samples wait, unless last is set, which sends them too.
bool AudioTrack::encode_frames(bool last, const PacketSink& sink, std::string& error) {
  const bool small_last = (codec_->codec->capabilities &
                           (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
  for (;;) {
    const int available = av_audio_fifo_size(fifo_);
    if (available == 0 || (available < frame_size_ && !last)) return true;
    const int take = std::min(available, frame_size_);
    // The encoder may still hold a reference to the previous buffer, so each pass allocates a new
    // one.
    av_frame_unref(frame_.get());
    AVFrame& f = *frame_;
    f.format = codec_->sample_fmt;
    f.sample_rate = codec_->sample_rate;
    f.ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    // Without a short last frame the encoder needs a whole one: silence makes it up.
    f.nb_samples = take < frame_size_ && !small_last ? frame_size_ : take;
    if (av_frame_get_buffer(&f, 0) < 0) {
      error = "out of memory";
      return false;
    }
    // Silence first, then the read over it, so a filled-up last frame has no uninitialised
    // samples.
    av_samples_set_silence(f.extended_data, 0, f.nb_samples, kChannels, codec_->sample_fmt);
    if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(f.extended_data), take) != take) {
      error = "cannot read the audio queue";
      return false;
    }
    f.pts = encoded_ + pts_offset_;
    // Counts the silence too, so pts follows what the encoder was given.
    encoded_ += f.nb_samples;
    if (!send(&f, sink, error)) return false;
  }
}

// Encodes what lies before end but holds back the newest fade_samples_, because finish() may still
// have to fade them out. With 10000 held and a fade of 4000, at most 6000 go.
bool AudioTrack::encode_until(std::int64_t end, const PacketSink& sink, std::string& error) {
  const std::int64_t held = static_cast<std::int64_t>(pending_.size()) / kChannels;
  const std::int64_t count = std::min(end - pending_first_, held - fade_samples_);
  if (count <= 0) return true;
  return convert(count, error) && encode_frames(false, sink, error);
}

// Makes the sound stop exactly at end: cuts what lies beyond it, fades if asked, fills a shortfall
// with silence, then flushes each stage in order.
bool AudioTrack::finish(std::int64_t end, bool fade, const PacketSink& sink, std::string& error) {
  const std::int64_t held = static_cast<std::int64_t>(pending_.size()) / kChannels;
  const std::int64_t kept = std::clamp<std::int64_t>(end - pending_first_, 0, held);
  pending_.resize(static_cast<std::size_t>(kept) * kChannels);
  if (fade) {
    // Fading before the silence is added puts the ramp on captured sound; a sound shorter than the
    // fade is faded whole.
    const std::int64_t faded = std::min(kept, fade_samples_);
    fade_out(std::span<std::int16_t>(pending_).last(static_cast<std::size_t>(faded) * kChannels));
  }
  if (pending_first_ + kept < end) {
    pending_.resize(static_cast<std::size_t>(end - pending_first_) * kChannels, 0);
  }
  // Nothing more can come, so the reserve is released and encode_until takes everything up to end.
  fade_samples_ = 0;
  if (!encode_until(end, sink, error)) return false;
  pending_.clear();
  // What the rate conversion still holds, then the encoder's own delay.
  return convert(0, error) && encode_frames(true, sink, error) && send(nullptr, sink, error);
}

}  // namespace glimbor::host
