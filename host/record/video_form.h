// The kinds of video file glimbor records, chosen by the file's extension.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "host/common/options.h"

namespace glimbor::host {

using CodecOptions = std::vector<std::pair<const char*, const char*>>;

// How hard the encoders work for a smaller file, in the order of RecordQuality (fast, good,
// best).
inline constexpr std::size_t kQualities = 3;

struct VideoForm {
  const char* extension;    // lower case, with the dot
  const char* container;    // libavformat's short name
  const char* video_codec;  // for messages; null: the sound alone
  const char* video_encoder;
  const char* pixel_format;
  // Every frame stands alone (no prediction between frames): frames may be encoded in parallel.
  bool intra_only;
  CodecOptions video_options;  // at every quality
  std::array<CodecOptions, kQualities> quality_options;
  // FFV1: at scale 1 the range coder halves the file; on whole-factor blocks the Golomb-Rice
  // coder's runs of repeated pixels do better.
  CodecOptions unscaled_options;
  // What one encoder holds per picture pixel, with its threads: it bounds how many run at once.
  int encoder_bytes_per_pixel;
  int max_threads;  // threads one encoder may run (those of x264 and VP9 each hold frames)
  int min_slices;   // FFV1: slices a frame is cut into at least (more for more threads); 0: none
  const char* audio_codec;
  const char* audio_encoder;
  int audio_rate;
  long audio_bit_rate;  // 0: lossless
  CodecOptions audio_options;
  CodecOptions container_options;
  // Matroska stores the audio encoder's delay (Opus's pre-skip) and players subtract it from
  // every audio packet's time: the packets must count from 0, not from minus the delay, or the
  // muxer shifts the video to make them non-negative and the sound plays early.
  bool container_keeps_audio_delay;
  // WebM keeps the display size in pixels, which the muxer rounds: it is set exactly after.
  bool display_size_in_pixels = false;
  // Predicting encoders that keep frames in order: the threads each of several encoders runs at
  // least, each encoder taking runs of frames that start with a key frame. 0: one encoder.
  int run_threads = 0;
};

// The form for path's extension (any case); null when it has none of the known ones.
const VideoForm* video_form_for(const std::string& path);
// The form a recording at quality takes: form itself, or at `fast` the .mkv as lossless H.264
// in RGB, which takes a third of FFV1's processor time and is as exact.
const VideoForm& video_form_at(const VideoForm& form, RecordQuality quality);
// path's extension in lower case with its dot ("" when it has none).
std::string lower_extension(const std::string& path);
// The known extensions, for messages: ".mkv, .mp4, .webm, ...".
std::string video_extensions();

}  // namespace glimbor::host
