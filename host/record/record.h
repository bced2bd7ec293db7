// --record: the show as a video file with its sound, one video frame per presented frame on the
// VGA's exact frame grid, and the audio of exactly the frames' time (or the sound alone, or a
// clip: the pictures alone as an animated GIF or APNG); and --still, one frame as the
// recording's picture.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/common/frame_rgb.h"
#include "host/common/monitor_look.h"
#include "host/common/options.h"
#include "pc/pc.h"

namespace glimbor::host {

struct RecordSettings {
  std::string path;  // the form comes from its extension; "-": Matroska on standard output
  // Each frame pixel becomes scale_x x scale_y picture pixels; the picture's sample aspect
  // keeps it 4:3 (5 x 6 gives 1600 x 1200 with square pixels).
  int scale_x = 5;
  int scale_y = 6;
  Look look = Look::sharp;  // of the picture at that size
  RecordQuality quality = RecordQuality::good;
  // The show's part starts in the middle of the music (--start): its sound fades in.
  bool fade_in = false;
  int capture_rate = 44100;  // the capture device's rate
};

// Writes the recording's picture of a frame (each frame pixel a scale_x x scale_y block in the
// look, as a recording at that scale shows it) as an RGB PNG file; false (error set) when it
// cannot.
bool write_still(const FrameRgb& rgb, int scale_x, int scale_y, Look look, const std::string& path,
                 std::string& error);

class VideoRecorder {
 public:
  // Opens the encoders and a temporary file beside the target. Null (error set) when the form
  // is unknown, its encoder missing or the file cannot be made.
  static std::unique_ptr<VideoRecorder> open(const RecordSettings& settings, std::string& error);
  // Unfinished, the temporary file is removed: the target stays as it was.
  ~VideoRecorder();
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // A presented frame, by its refresh number: the first one starts the show's part of the
  // recording, the later ones lie on the refresh grid from there.
  bool add_frame(std::uint64_t number, const FrameRgb& rgb);
  // A frame outside the show (the DOS prompt before or after it), one refresh long and silent,
  // after the frames so far.
  bool add_still(const FrameRgb& rgb);
  // The next frame added starts a chapter of this name (a scene, the DOS prompt); the chapter
  // lasts until the next one or the recording's end.
  void start_chapter(const std::string& name);
  // Captured stereo samples, delivered at machine time now: the capture device has then given
  // floor(t * rate) in all, t the time since it started. All of them come here; those outside
  // the recorded frames' time are left out.
  bool add_audio(pc::Nanos now, std::span<const std::int16_t> stereo);
  // Writes the rest and puts the file in place; with fade, the sound fades out at its end (a
  // run that stopped early). False (error set) when anything failed or no frame came.
  bool finish(bool fade, std::string& error);
  // The first failure so far (empty: none).
  const std::string& error() const;
  std::uint64_t frames() const;

  struct State;

 private:
  explicit VideoRecorder(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace glimbor::host
