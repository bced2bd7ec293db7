// The browser host: the show on the page's main thread, yielding to the browser in its waits,
// its picture drawn at the display's refreshes and its sound queued to the page's audio output.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/common/frame_mix.h"
#include "host/common/pacing.h"
#include "host/common/received_frames.h"
#include "host/common/study_overlay.h"
#include "kit/kit.h"
#include "pc/pc.h"

namespace glimbor::web {

// --- What the page provides (host/web/page_library.js). ---
extern "C" {
// Gives control back to the browser for at most ms milliseconds. Returns kWokeByRefresh when a
// display refresh (an animation frame) ended the wait early.
int glimbor_page_wait(double ms);
// When the latest display refresh began, in the steady clock's milliseconds.
double glimbor_page_refresh_time();
// Draws 320 x 200 RGBA pixels of the show on the page's canvas; the newest field drawn is
// frame_number, seen from show_seconds, the scanned_out-th the page has been given; late:
// fields of this run's seen part that were never scanned out (the show was behind).
void glimbor_page_draw(const std::uint8_t* rgba, double frame_number, double show_seconds,
                       double scanned_out, double late);
// Draws 320 x 200 RGBA pixels of the machine's text screen (the DOS prompt).
void glimbor_page_draw_screen(const std::uint8_t* rgba);
// The pacing in use and why; its counts of frames shown, passed over and blended, and of
// refreshes that kept the picture; the presentation delay in seconds.
void glimbor_page_pacing(const char* pacing, const char* reason);
void glimbor_page_presents(double shown, double dropped, double blended, double repeated,
                           double shown_after);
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
// The run is seen from here (and heard once it plays): the pictures that follow are of the
// point sought.
void glimbor_page_live();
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
  escape_down = 1,  // the event's value: when, in the steady clock's milliseconds
  escape_up = 2,
  pause = 3,           // pauses or goes on
  next_scene = 4,      // as a tap of Escape
  back = 5,            // to the start of this scene, or the one before within a second of it
  from_the_start = 6,  // the show again
  seek = 7,            // to the point in the event's text ("title_fire", "100")
  volume = 8,          // the listener's volume, percent, in the event's value
  end_show = 9,        // as held Escape
  step_on = 10,        // paused: the next frame
  step_back = 11,      // paused: the frame before
  view = 12,           // the view in the event's value: 0 the picture, 1-3 BufferA-C, 4 the map
  overlay = 13,        // the study overlay on or off
};

// --- Sound: the kit's output device, fed from the main thread. ---
// The browser's audio thread cannot call into the show, so at each wait the host pulls what the
// output needs to hold kQueueSeconds ahead and queues it there.
class PageAudioOutput final : public kit::AudioOutput {
 public:
  static constexpr double kQueueSeconds = 0.2;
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

// --- Picture: the frames scanned out, presented at the display's refreshes as the pacing
// picks them (the window's pacing: the newest frame, or the mix of the two around the refresh).
inline constexpr std::size_t kRgbaBytes = 320 * 200 * 4;
using FrameRgba = std::array<std::uint8_t, kRgbaBytes>;

class PagePicture {
 public:
  // requested: the pacing asked for (automatic: chosen from the display's refresh rate, once
  // the first refreshes have shown it).
  explicit PagePicture(host::Pacing requested);
  // At every field drawn while the show is seen, with what is drawn over it (null: nothing).
  void scan_out(const pc::Frame& frame,
                std::shared_ptr<const host::OverlayLayer> overlay = nullptr);
  // At a display refresh that began at t (the steady clock): presents what the pacing picks.
  void refresh(pc::Nanos t);
  // Draws the newest field as it is (the screen the show leaves at its end).
  void show_newest();
  // A new run goes live: its late fields are counted afresh.
  void begin_run();
  // From a field's start to its picture on the display, as the presents measure it.
  pc::Nanos shown_after() const { return shown_after_; }
  // The pacing in use: "exact", "vsync" or "blend".
  const char* pacing() const;

 private:
  void choose_pacing(pc::Nanos t);
  void draw(const host::ReceivedFrame& a, const host::ReceivedFrame* b, std::uint32_t weight);

  host::Pacing requested_;
  host::ReceivedFrames frames_;
  host::Pacer pacer_;
  bool chosen_ = false;
  std::vector<pc::Nanos> refreshes_;  // the first refreshes' times, for the display's rate
  pc::Nanos refresh_period_;
  pc::Nanos shown_after_;
  host::FrameMix mix_;
  FrameRgba rgba_{};
  std::uint64_t scanned_out_ = 0;
  std::optional<std::uint64_t> run_first_;  // the first field of this run's seen part
  std::uint64_t run_scanned_out_ = 0;
  std::uint64_t run_first_received_ = 0;  // the number of this run's first frame received
  std::uint64_t frame_number_ = 0;        // of the newest field drawn
  pc::Nanos frame_time_ = 0;
};

// Draws the machine's text screen in frame (its cursor blinking by frame.number).
void draw_text_screen(const pc::Frame& frame);

// The points a seek can name for each step of the scene sequence, in order, separated by
// spaces: "opening cube ... circle_transition circle_transition:2".
std::string scene_points();

// Plays the show on the page from start (a scene or a show time; empty: the beginning), after
// the DOS prompt, with the seeks the user asks for, until it ends, paced as pacing says (exact,
// vsync, blend; anything else: automatic). Returns the exit status.
int run_page(const char* start, const char* pacing);
// Draws the DOS prompt the show is started from, as the machine shows it before the show.
void draw_prompt();

}  // namespace glimbor::web
