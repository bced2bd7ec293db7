// The glimbor program's command line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "host/common/atomic_output.h"
#include "host/common/monitor_look.h"
#include "host/common/show_point.h"
#include "host/common/study_view.h"

namespace glimbor::host {

// How the window scales the frame: on the graphics renderer (linear texture filtering), on the
// processor, or on the processor only when the renderer itself works in software.
enum class Scaler { automatic, gpu, cpu };

// How the window paces the show's 70.086 frames a second to the display's refreshes.
enum class Pacing {
  automatic,  // chosen from the display's refresh rate
  exact,      // every frame once, at its own time
  vsync,      // at each display refresh, the newest frame
  blend       // at each display refresh, the two frames around it mixed by the phase
};

// How hard --record's lossy encoders work: speed against size (the .mkv is exact at every
// quality: FFV1, at fast lossless H.264).
enum class RecordQuality { fast, good, best };

struct Options {
  bool headless = false;
  bool no_sound = false;
  bool fullscreen = false;
  Scaler scaler = Scaler::automatic;
  Look look = Look::sharp;  // the window's
  Pacing pacing = Pacing::automatic;
  bool stats = false;       // the window: print pacing, start-up and processor figures at the end
  std::string events_file;  // the window: a line per event as its picture reaches the screen
  std::string frames_dir;   // headless: write presented frames as PNG here
  std::uint32_t every = 1;  // ... every N-th frame
  StudyView view = StudyView::screen;  // ... showing this
  std::string hashes_file;             // these three: kStandardOutput for standard output
  std::string wav_file;
  std::string json_file;
  std::string record_file;           // headless: the show as a video, the form by the extension
  std::uint32_t record_scale_x = 5;  // ... each frame pixel as this many picture pixels across
  std::uint32_t record_scale_y = 6;  // ... and down (5 x 6: 1600 x 1200, 4:3, square pixels)
  Look record_look = Look::sharp;    // ... of the picture at that size
  RecordQuality record_quality = RecordQuality::good;
  std::optional<ShowPoint> still_point;    // headless: the frame shown there ...
  std::string still_file;                  // ... as a PNG at the recording's size
  std::optional<std::uint64_t> escape_at;  // hold Escape from this presented frame on
  std::optional<double> max_seconds;       // hold Escape from this show time on
  std::optional<ShowPoint> start;          // seek: the show runs unseen up to here
  std::optional<ShowPoint> until;          // hold Escape here; captures end here
  bool loop = false;                       // window: play the show again and again
  bool no_prompt = false;                  // window, --record: no DOS prompt before and after
  int volume = 100;                        // percent
  std::optional<int> separation;           // percent; by default kWindowSeparation or 100
  std::string export_module;
  std::string export_module_image;
};

// The window's stereo separation unless --separation is given: the module pans its channels
// hard left and right, which on headphones leaves each ear alone with half the band; at 60 %
// every channel reaches the far ear a quarter as loud (12 dB down), and the sides stay clear.
// Headless captures keep the stored panning (100) unless asked.
inline constexpr int kWindowSeparation = 60;
inline constexpr int kStoredSeparation = 100;

// Whether --hashes, --wav, --json or --record is kStandardOutput; the summary table then goes
// to standard error.
bool writes_to_standard_output(const Options& options);

// Exit status for a bad command line.
inline constexpr int kExitUsage = 2;

// Parses the command line into options. Returns the exit status when the program ends here
// (help and version: 0, printed to out; errors: kExitUsage, printed to err), none to go on.
std::optional<int> parse_options(int argc, const char* const* argv, Options& options,
                                 std::ostream& out, std::ostream& err);

}  // namespace glimbor::host
