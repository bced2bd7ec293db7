// The A/V benchmark's reference source, run in its rig before the show and after it: tells how
// the rig's stamps stand against the moments the X server holds a picture and the sound server
// plays a sample, so that the show's own figures can be taken from those moments.
//   av_sync_probe SECONDS
// Covers the screen's top left 960 x 720 with a window of its own and fills it white and black
// in turn about every 250 ms (moved by up to 4 ms from fill to fill, so that the fills fall at
// every phase of the grab's pictures), printing "picture BEFORE AFTER white|black" (wall-clock
// seconds around the fill and the round trip that tells the server has done it); plays a click on
// the default PulseAudio sink every 250 ms, between the fills, through the show's own sound
// output, printing "click PLAYS" (the wall-clock time the server gives for the click's first
// sample: the time of its pull plus the stream's latency then).
#include <X11/Xlib.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/window/pulse_audio.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kClickEvery = kRate / 4;
constexpr std::uint32_t kClickFrames = 20;
constexpr std::int16_t kClickLevel = 20000;
// The stream's first second is left silent: its latency settles as the server starts pulling.
constexpr std::uint64_t kSilentStart = kRate;
constexpr int kWidth = 960;
constexpr int kHeight = 720;
constexpr auto kFillEvery = std::chrono::milliseconds(250);
constexpr auto kFillOffset = std::chrono::milliseconds(125);  // between two clicks
constexpr double kFillSpreadMs = 4;
constexpr double kSpreadStep = 0.618034;  // the golden ratio's fraction: evenly spread phases
constexpr double kNano = 1e-9;

// The wall clock: FFmpeg stamps the grab and the recording by it (-copyts).
double wall_seconds() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * kNano;
}

// Silence with a click every kClickEvery frames, through the show's own sound output; each
// click's play time noted from the latency the output measured just before the pull.
class Clicks {
 public:
  bool start() {
    return output_.open(static_cast<int>(kRate),
                        [this](std::span<std::int16_t> stereo) { pull(stereo); });
  }
  void stop() { output_.close(); }
  const std::string& error() const { return output_.error(); }
  std::vector<std::string> lines() {
    const std::lock_guard lock(lines_lock_);
    return lines_;
  }

 private:
  // On the client library's thread.
  void pull(std::span<std::int16_t> stereo) {
    const double now = wall_seconds();
    const double latency = static_cast<double>(output_.latency()) * kNano;
    for (std::size_t i = 0; i < stereo.size() / 2; ++i) {
      const std::uint64_t k = written_ + i;
      const bool click = k >= kSilentStart && k % kClickEvery < kClickFrames;
      stereo[2 * i] = stereo[2 * i + 1] = click ? kClickLevel : 0;
      // Before the server's first timing update the latency reads 0: such a click is not noted.
      if (latency > 0 && k >= kSilentStart && k % kClickEvery == 0) {
        char line[64];
        std::snprintf(line, sizeof line, "click %.6f",
                      now + latency + static_cast<double>(i) / kRate);
        const std::lock_guard lock(lines_lock_);
        lines_.emplace_back(line);
      }
    }
    written_ += stereo.size() / 2;
  }

  glimbor::host::PulseAudioOutput output_;
  std::uint64_t written_ = 0;
  std::mutex lines_lock_;
  std::vector<std::string> lines_;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc == 2 ? std::atof(argv[1]) : 0;
  if (seconds <= 1) {
    std::fprintf(stderr, "usage: av_sync_probe SECONDS (more than 1)\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "av_sync_probe: no X display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, screen);
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XSelectInput(display, window, StructureNotifyMask);
  XMapRaised(display, window);
  XEvent e;
  do {
    XNextEvent(display, &e);
  } while (e.type != MapNotify);
  const GC gc = XCreateGC(display, window, 0, nullptr);
  XSync(display, False);

  Clicks clicks;
  if (!clicks.start()) {
    std::fprintf(stderr, "av_sync_probe: no sound server (%s)\n", clicks.error().c_str());
    XCloseDisplay(display);
    return 1;
  }
  std::vector<std::string> pictures;
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  bool white = false;
  int fill = 0;
  for (auto at = start + kFillEvery + kFillOffset; at < end; at += kFillEvery, ++fill) {
    double spread = fill * kSpreadStep;
    spread = (spread - static_cast<int>(spread)) * kFillSpreadMs;
    std::this_thread::sleep_until(at + std::chrono::duration<double, std::milli>(spread));
    white = !white;
    XSetForeground(display, gc, white ? WhitePixel(display, screen) : BlackPixel(display, screen));
    const double before = wall_seconds();
    XFillRectangle(display, window, gc, 0, 0, kWidth, kHeight);
    XSync(display, False);
    const double after = wall_seconds();
    char line[80];
    std::snprintf(line, sizeof line, "picture %.6f %.6f %s", before, after,
                  white ? "white" : "black");
    pictures.emplace_back(line);
  }
  std::this_thread::sleep_until(end);
  clicks.stop();
  XFreeGC(display, gc);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  for (const std::string& line : pictures) std::puts(line.c_str());
  for (const std::string& line : clicks.lines()) std::puts(line.c_str());
  return 0;
}
