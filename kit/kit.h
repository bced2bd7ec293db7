// The music kit: sound devices, the four-channel module player (libxmp underneath), the timer
// that runs the player and the pre-retrace callback, the kit's allocator and instrument table,
// and its error exit.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace glimbor::kit {

using Nanos = std::int64_t;

// The PC's interval-timer interrupt as the kit sees it; the substitute PC implements it.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual Nanos now() const = 0;
  // Runs handler once, when the clock reaches t (in virtual time exactly then; in real time at
  // the main flow's first machine access or wait at or after t). Returns an id for cancel.
  virtual int at(Nanos t, std::function<void()> handler) = 0;
  virtual void cancel(int id) = 0;
  virtual Nanos next_retrace_start(Nanos after) const = 0;
  virtual bool is_virtual() const = 0;
};

// A real sound output; the host provides it (SDL2). It pulls interleaved 16-bit stereo frames
// from the kit on its own thread.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // False when no sound device answers.
  virtual bool open(int rate, std::function<void(std::span<std::int16_t> stereo)> pull) = 0;
  virtual void close() = 0;
  // Time from a frame being pulled to it being heard.
  virtual Nanos latency() const = 0;
};

struct ModulePlayer;  // the kit's player for a kind of module

enum class DeviceKind {
  output,   // mixing, through an AudioOutput; update rates have no effect
  capture,  // mixing in virtual time: exactly the audio of the time that has passed
  silent    // no sound; the player runs from the timer at rate/100 calls a second
};

struct Setup {
  Scheduler* scheduler = nullptr;
  DeviceKind device = DeviceKind::silent;
  AudioOutput* output = nullptr;  // for DeviceKind::output; silent if it does not open
  // Capture: receives every mixed stereo frame, in order (may be empty: audio thrown away).
  std::function<void(std::span<const std::int16_t> stereo)> capture;
  // The error exit switches the display back to text mode 3 through this.
  std::function<void()> set_text_mode;
  int rate = 44100;
};

// Chooses the devices and the platform; the host calls it before the show starts the kit.
void configure(const Setup& setup);
DeviceKind active_device();  // after music_init: the device in use

// The stored module image (pointers meaningless, samples delta-coded) as a standard
// four-channel module file ("M.K.") that common module players open.
std::vector<std::uint8_t> export_module_file(std::span<const std::uint8_t> stored_image);

}  // namespace glimbor::kit

namespace glimbor {

// The player's information record; the scenes read position and row.
struct MusicInfo {
  std::uint16_t position = 0;  // index into the order list
  std::uint16_t row = 0;       // 0-63 within the pattern
  std::uint16_t pattern = 0;
  std::uint16_t speed = 6;
  std::uint16_t tempo = 125;
};

// Result codes: 0 is success.
enum class KitError : int {
  ok = 0,
  out_of_memory = 1,
  out_of_instrument_handles = 2,
  out_of_soundcard_memory = 3,
  invalid_handle = 4,
  invalid_module = 5,
  device_failure = 6,
  not_initialised = 7,
};
const char* music_error_message(int code);

// The operations of the music kit, in order of first use by the show.
int music_get_frame_period(std::uint16_t* period);  // interval-timer counts between retraces
int music_set_defaults();
int music_init();
int music_sync_to_retrace(std::uint16_t period, void (*pre_retrace)(), void (*immediate)(),
                          void (*in_retrace)());

kit::ModulePlayer* music_four_channel_player();  // the player for four-channel modules
int music_play_module(std::uint8_t* module, int extra_channels);  // module: a relinked image
int music_get_information(MusicInfo** info);
int music_set_update_rate(std::uint16_t rate);  // 1/100 Hz; 0 keeps the module's own tempo
int music_set_master_volume(std::uint8_t volume);  // 0-64
int music_stop_module(std::uint8_t* module);
int music_close();
int music_alloc(std::uint32_t size, void** out);
int music_free(void* block);
// type 1: 8-bit unsigned samples; copy 0: the device uses the bytes in place.
int music_add_instrument(std::uint8_t* sample, int type, std::uint16_t length,
                         std::uint16_t loop_start, std::uint16_t loop_end, std::uint8_t volume,
                         std::uint8_t loop, int copy, std::uint16_t* handle);
int music_remove_instrument(std::uint16_t handle);

// For tests: while set, music_get_information reports what the source returns, each call.
void music_script_information(std::function<MusicInfo()> source);

// Closes what the kit opened, sets text mode 3, writes "Music kit error: " and the message to
// standard error and ends the process with status 1.
[[noreturn]] void music_error_exit(int code);

}  // namespace glimbor
