// The recorded forms: a lossless archive, a file to share, one for the web, and the sound alone.
#include "host/record/video_form.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace glimbor::host {

namespace {
// FFV1 zeroes a packet buffer for the worst case of each frame and keeps it: about 180 bytes per
// picture pixel an encoder, 370 MB at 1600 x 1200.
constexpr int kFfv1BytesPerPixel = 190;
constexpr int kMaxFfv1Threads = 32;
// Slices make damage local and decoding parallel.
constexpr int kFfv1MinSlices = 4;
// x264 holds a few frames a thread, about 28 MB each at 1600 x 1200.
constexpr int kMaxX264Threads = 16;
constexpr int kMaxVp9Threads = 16;

const std::array<VideoForm, 6>& forms() {
  static const std::array<VideoForm, 6> kForms = {{
      // FFV1 keeps the RGB pixels exactly; slices make damage local and decoding parallel.
      {".mkv",
       "matroska",
       "FFV1",
       "ffv1",
       "bgr0",
       true,
       {{"level", "3"}, {"slicecrc", "1"}, {"g", "1"}},
       {},  // lossless at every quality
       {{"coder", "range_tab"}},
       kFfv1BytesPerPixel,
       kMaxFfv1Threads,
       kFfv1MinSlices,
       "FLAC",
       "flac",
       44100,
       0,
       {},
       {},
       true},
      // yuv420p and the high profile are what players and phones decode.
      {".mp4",
       "mp4",
       "H.264",
       "libx264",
       "yuv420p",
       false,
       {{"profile", "high"}},
       {{{{"preset", "ultrafast"}, {"crf", "20"}},
         {{"preset", "veryfast"}, {"crf", "18"}},
         {{"preset", "medium"}, {"crf", "16"}}}},
       {},
       0,
       kMaxX264Threads,
       0,
       "AAC",
       "aac",
       44100,
       192000,
       {},
       {{"movflags", "+faststart"}},
       false},
      // Opus runs at 48 kHz only: the audio is converted in rate, not in time.
      {".webm",
       "webm",
       "VP9",
       "libvpx-vp9",
       "yuv420p",
       false,
       {{"b", "0"}, {"row-mt", "1"}, {"tile-columns", "2"}},
       {{{{"deadline", "realtime"}, {"cpu-used", "8"}, {"crf", "36"}},
         {{"deadline", "realtime"}, {"cpu-used", "8"}, {"crf", "30"}},
         {{"deadline", "realtime"}, {"cpu-used", "5"}, {"crf", "26"}}}},
       {},
       0,
       kMaxVp9Threads,
       0,
       "Opus",
       "libopus",
       48000,
       160000,
       {},
       {},
       true,
       true},
      // The sound alone, timed as in a recording: FLAC holds the capture exactly.
      {".flac",
       "flac",
       nullptr,
       nullptr,
       nullptr,
       false,
       {},
       {},
       {},
       0,
       0,
       0,
       "FLAC",
       "flac",
       44100,
       0,
       {},
       {},
       false},
      {".opus",
       "opus",
       nullptr,
       nullptr,
       nullptr,
       false,
       {},
       {},
       {},
       0,
       0,
       0,
       "Opus",
       "libopus",
       48000,
       160000,
       {},
       {},
       false},
      {".m4a",
       "ipod",
       nullptr,
       nullptr,
       nullptr,
       false,
       {},
       {},
       {},
       0,
       0,
       0,
       "AAC",
       "aac",
       44100,
       192000,
       {},
       {{"movflags", "+faststart"}},
       false},
  }};
  return kForms;
}
}  // namespace

std::string lower_extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

const VideoForm* video_form_for(const std::string& path) {
  const std::string ext = lower_extension(path);
  for (const VideoForm& form : forms()) {
    if (ext == form.extension) return &form;
  }
  return nullptr;
}

std::string video_extensions() {
  std::string list;
  for (const VideoForm& form : forms()) {
    if (!list.empty()) list += ", ";
    list += form.extension;
  }
  return list;
}

}  // namespace glimbor::host
