// --record of a clip: the show's pictures as an animated GIF or APNG, without sound, each frame
// at its show time on the format's grid of delays, in the show's exact colours.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/common/frame_rgb.h"
#include "host/record/record.h"

namespace glimbor::host {

// Whether path names a clip (.gif or .apng, any case).
bool is_clip_path(const std::string& path);
// The clip extensions, for messages: ".gif, .apng".
std::string clip_extensions();

class ClipRecorder {
 public:
  // For a path that is_clip_path: checks the encoder and the look and makes the temporary file
  // beside the target. Null (error set) when it cannot.
  static std::unique_ptr<ClipRecorder> open(const RecordSettings& settings, std::string& error);
  ~ClipRecorder();  // unfinished: the temporary file is removed
  ClipRecorder(const ClipRecorder&) = delete;
  ClipRecorder& operator=(const ClipRecorder&) = delete;

  // The picture of refresh number refresh of the clip (the first 0, then increasing).
  bool add(std::int64_t refresh, const FrameRgb& rgb);
  // The clip ends where refresh begins: writes the rest and puts the file in place. False
  // (error set) when anything failed.
  bool finish(std::int64_t refresh, std::string& error);
  // The first failure so far (empty: none).
  const std::string& error() const;

  struct State;

 private:
  explicit ClipRecorder(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace glimbor::host
