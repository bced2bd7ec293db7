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
// Encoders on lanes, with their threads: what one holds per picture pixel (measured at
// 1600 x 1200), and the threads each runs at least (x264's frame threads wait on each other
// beyond a few at this size; VP9's share tiles and rows, and few of them cost the least).
constexpr int kX264BytesPerPixel = 48;
constexpr int kX264RgbBytesPerPixel = 60;  // lossless 4:4:4: three full planes
constexpr int kX264RunThreads = 4;
constexpr int kVp9BytesPerPixel = 90;
constexpr int kVp9RunThreads = 2;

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
       {{"profile", "high"}, {"forced-idr", "1"}},
       {{{{"preset", "ultrafast"}, {"crf", "20"}},
         {{"preset", "veryfast"}, {"crf", "18"}},
         {{"preset", "medium"}, {"crf", "16"}}}},
       {},
       kX264BytesPerPixel,
       kMaxX264Threads,
       0,
       "AAC",
       "aac",
       44100,
       192000,
       {},
       {{"movflags", "+faststart"}},
       false,
       false,
       kX264RunThreads},
      // Opus runs at 48 kHz only: the audio is converted in rate, not in time.
      {".webm",
       "webm",
       "VP9",
       "libvpx-vp9",
       "yuv420p",
       false,
       {{"b", "0"}, {"row-mt", "1"}, {"tile-columns", "2"}, {"lag-in-frames", "0"}},
       {{{{"deadline", "realtime"}, {"cpu-used", "8"}, {"crf", "36"}},
         {{"deadline", "realtime"}, {"cpu-used", "8"}, {"crf", "30"}},
         {{"deadline", "realtime"}, {"cpu-used", "5"}, {"crf", "26"}}}},
       {},
       kVp9BytesPerPixel,
       kMaxVp9Threads,
       0,
       "Opus",
       "libopus",
       48000,
       160000,
       {},
       {},
       true,
       true,
       kVp9RunThreads},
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

const VideoForm& video_form_at(const VideoForm& form, RecordQuality quality) {
  // Lossless H.264 in RGB: x264's fastest preset, with the arithmetic coder and 4 x 4 intra
  // blocks, which more than halve the file for a third more processor time.
  static const VideoForm kLosslessH264 = [] {
    VideoForm h264 = forms().front();
    h264.video_codec = "H.264";
    h264.video_encoder = "libx264rgb";
    h264.intra_only = false;
    h264.video_options = {{"preset", "ultrafast"},
                          {"qp", "0"},
                          {"coder", "cabac"},
                          {"partitions", "i4x4"},
                          {"forced-idr", "1"}};
    h264.quality_options = {};
    h264.unscaled_options = {};
    h264.encoder_bytes_per_pixel = kX264RgbBytesPerPixel;
    h264.max_threads = kMaxX264Threads;
    h264.min_slices = 0;
    h264.run_threads = kX264RunThreads;
    return h264;
  }();
  return &form == &forms().front() && quality == RecordQuality::fast ? kLosslessH264 : form;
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
