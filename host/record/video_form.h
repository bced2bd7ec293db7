// The kinds of video file glimbor records, chosen by the file's extension.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace glimbor::host {

using CodecOptions = std::vector<std::pair<const char*, const char*>>;

struct VideoForm {
  const char* extension;    // lower case, with the dot
  const char* container;    // libavformat's short name
  const char* video_codec;  // for messages
  const char* video_encoder;
  const char* pixel_format;
  // Every frame stands alone (no prediction between frames): frames may be encoded in parallel.
  bool intra_only;
  CodecOptions video_options;
  const char* audio_codec;
  const char* audio_encoder;
  int audio_rate;
  long audio_bit_rate;  // 0: lossless
  CodecOptions audio_options;
  CodecOptions container_options;
};

// The form for path's extension (any case); null when it has none of the known ones.
const VideoForm* video_form_for(const std::string& path);
// The known extensions, for messages: ".mkv, .mp4, .webm".
std::string video_extensions();

}  // namespace glimbor::host
