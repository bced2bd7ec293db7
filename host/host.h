// The hosts: the glimbor program's options, its SDL2 window and sound, the headless runner and
// its captures (PNG frames, frame hashes, WAV audio, the JSON summary). The window and the PNG
// writer are shared with the model viewer.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "pc/pc.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace glimbor::host {

// How the window scales the frame: on the graphics renderer (linear texture filtering), on the
// processor, or on the processor only when the renderer itself works in software.
enum class Scaler { automatic, gpu, cpu };

// --- Options. ---
struct Options {
  bool headless = false;
  bool no_sound = false;
  bool fullscreen = false;
  Scaler scaler = Scaler::automatic;
  std::string frames_dir;   // headless: write presented frames as PNG here
  std::uint32_t every = 1;  // ... every N-th frame
  std::string hashes_file;
  std::string wav_file;
  std::string json_file;
  std::optional<std::uint64_t> escape_at;  // hold Escape from this presented frame on
  std::optional<double> max_seconds;       // hold Escape from this show time on
  std::string export_module;
  std::string export_module_image;
};

// Exit status for a bad command line.
inline constexpr int kExitUsage = 2;

// Parses the command line into options. Returns the exit status when the program ends here
// (help and version: 0, printed to out; errors: kExitUsage, printed to err), none to go on.
std::optional<int> parse_options(int argc, const char* const* argv, Options& options,
                                 std::ostream& out, std::ostream& err);

// --- Pictures of presented frames. ---
inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 200;
inline constexpr std::size_t kFramePixels = kFrameWidth * kFrameHeight;
inline constexpr std::size_t kFrameRgbBytes = kFramePixels * 3;
using FrameRgb = std::array<std::uint8_t, kFrameRgbBytes>;

// A 6-bit DAC component as 8 bits: 0 -> 0, 63 -> 255.
constexpr std::uint8_t widen_component(std::uint8_t c) {
  c &= 0x3F;
  return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

// The frame as the monitor shows it, 8-bit RGB. Text-mode frames show black.
void frame_to_rgb(const pc::Frame& frame, FrameRgb& rgb);
// Indices through a 6-bit palette (the graphics-mode path of frame_to_rgb).
void indexed_to_rgb(std::span<const std::uint8_t, kFramePixels> pixels,
                    std::span<const std::uint8_t, 768> palette, FrameRgb& rgb);

// 64-bit FNV-1a of the frame's 64000 pixels followed by its 768 palette bytes.
std::uint64_t frame_hash(const pc::Frame& frame);
// One line of a hash file: the frame number, a space, the hash as 16 hex digits, a newline.
std::string hash_line(std::uint64_t frame_number, std::uint64_t hash);

// Writes 8-bit RGB pixels (width x height x 3 bytes) as a PNG file. On failure returns false
// and sets error.
bool write_png(const std::string& path, std::span<const std::uint8_t> rgb, int width, int height,
               std::string& error);

// --- WAV capture: 16-bit stereo PCM. ---
inline constexpr int kAudioRate = 44100;
inline constexpr std::size_t kWavHeaderBytes = 44;
std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint32_t data_bytes, int rate);

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::string& path, int rate, std::string& error);
  void write(std::span<const std::int16_t> stereo);  // interleaved left, right
  // Writes the final sizes into the header and closes; false if any write failed.
  bool close(std::string& error);
  bool is_open() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  int rate_ = kAudioRate;
  std::uint64_t data_bytes_ = 0;
  bool failed_ = false;
};

// --- The summary of a headless run. ---
struct MusicPoint {
  std::uint16_t position = 0;
  std::uint16_t row = 0;
};

struct SceneRow {
  std::string name;
  std::uint64_t first_frame = 0;
  std::uint64_t last_frame = 0;
  MusicPoint start;
  MusicPoint end;
  double seconds = 0;
};

struct Summary {
  std::vector<SceneRow> scenes;
  std::uint64_t frames = 0;
  double show_seconds = 0;
  double wall_seconds = 0;
  double speed = 0;  // show seconds per wall second
};

std::string summary_json(const Summary& summary);
std::string summary_table(const Summary& summary);

// --- Ending the show: when to hold Escape down. ---
// Ctrl+C and SIGTERM set a flag that the display callback reads.
void install_stop_signals();
bool stop_requested();

// Feeds the keyboard port. Once Escape is held (window closed, a stop signal, a frame or time
// limit) it stays down: later key events are dropped so the show ends through its own checks.
class EscapeControl {
 public:
  EscapeControl(std::function<void(std::uint8_t scancode)> key_event,
                std::optional<std::uint64_t> escape_at, std::optional<double> max_seconds);
  // A key event from the user. Events come once a frame; a release that comes in the same
  // frame as its press waits for the next, so that the port shows a short tap for a frame.
  void key(std::uint8_t scancode);
  // At the start of every presented frame, before its key events.
  void new_frame();
  void hold();
  // At every presented frame: holds Escape once a limit or a stop signal is reached.
  void at_frame(const pc::Frame& frame);
  bool held() const { return held_; }

 private:
  std::function<void(std::uint8_t)> key_event_;
  std::optional<std::uint64_t> escape_at_;
  std::optional<pc::Nanos> max_time_;
  bool held_ = false;
  std::uint8_t pressed_ = 0;  // the key pressed in this frame
  std::uint8_t waiting_release_ = 0;
};

// --- Scaling the frame to a window: 4:3, sharp pixels. ---
// The rectangle of a 4:3 picture centred in an output of the given size.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
Rect fit_four_by_three(int output_width, int output_height);
// The integer prescale of a 320 x 200 frame for a picture of the given size (at least 1).
int integer_scale(int picture, int frame);

// The picture of an integer nearest upscale of the 320 x 200 frame followed by a linear scale
// to width x height, computed on the processor one axis at a time (for displays whose renderer
// is itself software, where texture filtering costs far more).
class SharpScaler {
 public:
  void configure(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // source: 320 x 200 pixels of four 8-bit channels (any order); out: height rows of width
  // pixels, pitch pixels apart.
  void scale(std::span<const std::uint32_t, kFramePixels> source, std::uint32_t* out,
             std::size_t pitch) const;

 private:
  // An output column or row: the two frame columns or rows it lies between, and the weight
  // (0-256) of the second.
  struct Tap {
    std::uint16_t first;
    std::uint16_t second;
    std::uint32_t weight;
  };
  // Output pixels of a row: count copies of frame pixel first, or (weight > 0) one blend of
  // first and first + 1.
  struct Run {
    std::uint16_t first;
    std::uint16_t count;
    std::uint32_t weight;
  };
  static std::vector<Tap> taps(int size, int frame);
  int width_ = 0;
  int height_ = 0;
  std::vector<Run> runs_;
  std::vector<Tap> rows_;
  mutable std::vector<std::uint32_t> wide_;  // two frame rows, scaled across
};

// --- The SDL2 window: 4:3, sharp pixels, resizable, no vsync. ---
class Window {
 public:
  // Creates the window (the video subsystem must be initialised). On failure returns null and
  // sets error.
  static std::unique_ptr<Window> create(const char* title, bool fullscreen, std::string& error,
                                        Scaler scaler = Scaler::automatic);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows a picture and keeps it for redraws and screenshots.
  void show(const FrameRgb& rgb);
  // Shows a presented frame as the monitor would (text mode: black).
  void show(const pc::Frame& frame);
  // Handles the window's own events (resize and expose, F11 and Alt+Enter for fullscreen, F12
  // for a screenshot) and passes every event to on_event.
  void pump(const std::function<void(const SDL_Event&)>& on_event);
  void toggle_fullscreen();
  void hide();
  // Saves the current picture as glimbor-YYYYmmdd-HHMMSS.png in the current directory and
  // returns its name (empty on failure, with a message on stderr).
  std::string save_screenshot();

 private:
  Window() = default;
  void redraw();
  bool prepare_scaler(int output_width, int output_height);
  bool use_window_surface();
  void redraw_surface();
  void map_rgb();
  const FrameRgb& picture();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;   // 320 x 200, sampled nearest
  SDL_Texture* scaled_ = nullptr;  // integer multiple of the frame, sampled linear
  int scale_x_ = 0;
  int scale_y_ = 0;
  // Without a hardware renderer: the frame is scaled here and drawn into the window's surface.
  bool software_ = false;
  SharpScaler scaler_;
  std::vector<std::uint32_t> mapped_;  // the picture in the surface's pixel format
  std::uint32_t mapped_format_ = 0;
  // The picture as last shown: RGB, or (while rgb_ is stale) the frame's indices and palette.
  FrameRgb rgb_{};
  bool rgb_stale_ = false;
  bool graphics_ = false;
  std::array<std::uint8_t, kFramePixels> pixels_{};
  std::array<std::uint8_t, 768> palette_{};
  bool dirty_ = true;  // the window needs drawing even if the picture is the same
};

// --- Sound through SDL2 audio. ---
class SdlAudioOutput final : public kit::AudioOutput {
 public:
  ~SdlAudioOutput() override;
  bool open(int rate, std::function<void(std::span<std::int16_t> stereo)> pull) override;
  void close() override;
  kit::Nanos latency() const override;

 private:
  static void callback(void* self, std::uint8_t* stream, int bytes);
  std::function<void(std::span<std::int16_t>)> pull_;
  std::uint32_t device_ = 0;
  kit::Nanos latency_ = 0;
};

// --- The two ways to run the show. ---
int run_window(const Options& options);
int run_headless(const Options& options);
// --export-module and --export-module-image; returns the exit status.
int export_module(const Options& options);

}  // namespace glimbor::host
