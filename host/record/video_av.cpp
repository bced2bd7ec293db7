// FFmpeg helpers shared by the recorder's parts.
#include "host/record/video_av.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace glimbor::host {

// Turns FFmpeg's error codes into text and opens encoders strictly: an option the encoder does not
// take is an error, not something silently ignored.
std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

bool open_encoder(AVCodecContext& context, const AVCodec& codec, const CodecOptions& options,
                  std::string& error) {
  AVDictionary* dict = nullptr;
  for (const auto& [key, value] : options) av_dict_set(&dict, key, value, 0);
  const int result = avcodec_open2(&context, &codec, &dict);
  // avcodec_open2 leaves in dict just the entries nothing consumed, and the empty key with this
  // flag matches the first. Its key is copied because av_dict_free releases it.
  const AVDictionaryEntry* unknown = av_dict_get(dict, "", nullptr, AV_DICT_IGNORE_SUFFIX);
  const std::string unknown_key = unknown != nullptr ? unknown->key : "";
  av_dict_free(&dict);
  if (result < 0) {
    error = std::string("the ") + codec.name +
            " encoder refuses its settings: " + av_error_text(result);
    return false;
  }
  if (!unknown_key.empty()) {
    error = std::string("the ") + codec.name + " encoder has no option " + unknown_key;
    return false;
  }
  return true;
}

}  // namespace glimbor::host
