// The browser host: the show on the page's main thread, yielding to the browser in its waits,
// its picture drawn at the display's refreshes and its sound queued to the page's audio output.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "pc/pc.h"

namespace glimbor::web {

// --- What the page provides (host/web/page_library.js). ---
extern "C" {
// Gives control back to the browser for at most ms milliseconds. Returns kWokeByRefresh when a
// display refresh (an animation frame) ended the wait early.
int glimbor_page_wait(double ms);
// Draws 320 x 200 RGBA pixels on the page's canvas: frame frame_number, scanned out at
// show_seconds, the scanned_out-th frame the page has been given.
void glimbor_page_draw(const std::uint8_t* rgba, double frame_number, double show_seconds,
                       double scanned_out);
// The next thing the user asked for on the page (a PageEvent), or PageEvent::none. Its value
// (a volume) and text (a point of the show) stay readable until the next call.
int glimbor_page_next_event();
double glimbor_page_event_value();
// Copies the event's text (nul-terminated, cut to size) into text.
void glimbor_page_event_text(char* text, int size);
// Tells the page what the music plays (for its figures), which scene plays (once the show is
// seen), whether the show is paused, and that there is no sound.
void glimbor_page_music(int position, int row);
void glimbor_page_scene(const char* name, int step);  // step: index in the sequence
void glimbor_page_paused(int paused);
void glimbor_page_silent();
// While a seek runs the show unseen: how far it has got, in seconds of show time.
void glimbor_page_seeking(double show_seconds);
// The page's audio output: true when it runs at rate.
bool glimbor_audio_open(int rate);
void glimbor_audio_close();
// Stops (the queued sound waits) and restarts the output.
void glimbor_audio_pause(int paused);
// Frames the output holds that have not been heard yet.
double glimbor_audio_queued_frames();
// Seconds from a frame leaving the output's queue to it being heard (the context's latency).
double glimbor_audio_output_latency();
// Hands interleaved 16-bit stereo frames to the output.
void glimbor_audio_write(const std::int16_t* stereo, int frames);
}
inline constexpr int kWokeByTimeout = 0;
inline constexpr int kWokeByRefresh = 1;

// What the page passes on from its keys and controls (host/web/page/page.js has the same).
enum class PageEvent : int {
  none = 0,
  escape_down = 1,
  escape_up = 2,
  pause = 3,           // pauses or goes on
  next_scene = 4,      // as a tap of Escape
  back = 5,            // to the start of this scene, or the one before within a second of it
  from_the_start = 6,  // the show again
  seek = 7,            // to the point in the event's text ("title_fire", "100")
  volume = 8,          // the listener's volume, percent, in the event's value
};

// --- Sound: the kit's output device, fed from the main thread. ---
// The browser's audio thread cannot call into the show, so at each wait the host pulls what the
// output needs to hold kQueueSeconds ahead and queues it there.
class PageAudioOutput final : public kit::AudioOutput {
 public:
  static constexpr double kQueueSeconds = 0.1;
  bool open(int rate, std::function<void(std::span<std::int16_t> stereo)> pull) override;
  void close() override;
  kit::Nanos latency() const override;
  void set_paused(bool paused) override;
  void top_up();

 private:
  std::function<void(std::span<std::int16_t>)> pull_;
  int rate_ = 0;
  bool paused_ = false;
  kit::Nanos latency_ = 0;  // of the first frame of the latest pull
  std::vector<std::int16_t> buffer_;
};

// --- Picture: the frames scanned out, drawn at the display's refreshes. ---
inline constexpr std::size_t kRgbaBytes = 320 * 200 * 4;
using FrameRgba = std::array<std::uint8_t, kRgbaBytes>;

class PagePicture {
 public:
  // At every scan-out.
  void scan_out(const pc::Frame& frame);
  // At a display refresh: draws the newest frame scanned out since the last draw.
  void refresh();
  std::uint64_t scanned_out() const { return scanned_out_; }

 private:
  FrameRgba rgba_{};
  std::uint64_t number_ = 0;
  pc::Nanos time_ = 0;
  std::uint64_t scanned_out_ = 0;
  bool fresh_ = false;
};

// The points a seek can name for each step of the scene sequence, in order, separated by
// spaces: "opening cube ... circle_transition circle_transition:2".
std::string scene_points();

// Plays the show on the page from start (a scene or a show time; empty: the beginning), with
// the seeks the user asks for, until it ends. Returns the exit status.
int run_page(const char* start);

}  // namespace glimbor::web
