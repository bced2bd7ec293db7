// The recording's sound: the capture device's samples on the frames' time line, converted to
// the encoder's sample format (and, for Opus, rate), encoded in the encoder's frame sizes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/record/video_av.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

namespace glimbor::host {

class AudioTrack {
 public:
  AudioTrack() = default;
  ~AudioTrack();
  AudioTrack(const AudioTrack&) = delete;
  AudioTrack& operator=(const AudioTrack&) = delete;

  // capture_rate: the rate the samples come at. global_header: the container wants the codec's
  // header apart. fade_in: the sound starts in the middle of the music and rises from silence
  // over its first kFadeMilliseconds. False (error set) when the encoder cannot open.
  bool open(const AVCodec& codec, const VideoForm& form, int capture_rate, bool global_header,
            bool fade_in, std::string& error);
  const AVCodecContext& context() const { return *codec_; }

  // Stereo samples whose first is sample `first` of the recording. Samples before the start
  // are dropped and gaps filled with silence.
  void add(std::int64_t first, std::span<const std::int16_t> stereo);
  // Encodes every sample before `end`; those after wait for the frames that cover them, and
  // the latest kFadeMilliseconds wait in case the sound ends there.
  bool encode_until(std::int64_t end, const PacketSink& sink, std::string& error);
  // Ends the sound at `end`: silence up to it, nothing after it. With fade, the captured sound
  // fades out over its last kFadeMilliseconds (as the WAV capture does).
  bool finish(std::int64_t end, bool fade, const PacketSink& sink, std::string& error);

 private:
  bool convert(std::int64_t count, std::string& error);
  bool encode_frames(bool last, const PacketSink& sink, std::string& error);
  bool send(const AVFrame* frame, const PacketSink& sink, std::string& error);

  CodecContextPtr codec_;
  SwrPtr resampler_;
  AVAudioFifo* fifo_ = nullptr;  // converted samples not encoded yet
  FramePtr frame_;
  std::vector<std::int16_t> pending_;  // captured, not converted yet
  std::int64_t pending_first_ = 0;     // recording sample of pending_[0]
  std::int64_t encoded_ = 0;           // samples handed to the encoder (its rate)
  std::int64_t pts_offset_ = 0;        // added to the frames' times (the encoder's delay)
  std::int64_t fade_in_samples_ = 0;   // the recording's first samples that rise from silence
  int capture_rate_ = 0;
  std::int64_t fade_samples_ = 0;
  int frame_size_ = 0;
};

}  // namespace glimbor::host
