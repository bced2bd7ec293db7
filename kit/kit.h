// The music kit: sound devices, the four-channel module player (libxmp underneath), the timer
// that runs the player and the pre-retrace callback, the kit's allocator and instrument table,
// and its error exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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
  // In real time, where the wall clock has brought the clock by this moment: now() keeps to it
  // at its waits, a little behind while the program works between them.
  virtual Nanos paced_now() const { return now(); }
  // Runs handler once, when the clock reaches t: exactly then (the clock lands on it), or on a
  // real-time clock fallen behind at the main flow's first machine access or wait after t.
  // Returns an id for cancel.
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
  // Asked on the pulling thread at each pull: the time from then until the pull's first frame
  // is heard (the audio queued ahead of it and the device's own delay).
  virtual Nanos latency() const = 0;
  // Stops and restarts the pulls; once set_paused(true) has returned no pull is under way.
  virtual void set_paused(bool paused) = 0;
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
  // Ticks are mixed as the clock reaches them; after any kit call, and at each tick, exactly
  // floor(t * rate / 1e9) frames have arrived, t being the time since music_init.
  std::function<void(std::span<const std::int16_t> stereo)> capture;
  // When a picture written to video memory at t (the scheduler's time) is first seen: the
  // start of the monitor's field that shows it, plus a window's own presentation delay. The
  // kit then reports the music heard as the picture drawn now is seen. Unset: the music heard
  // now.
  std::function<Nanos(Nanos t)> seen_at;
  // With seen_at, on the output device: the picture counts as seen halfway through its time on
  // the display (the refreshes its frame lasts), not as it first appears; a window sets it, so
  // that a change of picture comes within half a frame of its note, before or after. A seek's
  // unseen part (the capture device) keeps the first moment, as a headless run.
  bool seen_halfway = false;
  // Capture: set only for runs whose audio is never heard or saved (no sink, and no hand-over
  // of the player to an output device later). The player then mixes at its lowest rate and
  // throws the audio away; the ticks keep the lengths they have at rate, so every tick, row and
  // position falls on the same frame as with the audio kept.
  bool audio_discarded = false;
  // The error exit switches the display back to text mode 3 through this.
  std::function<void()> set_text_mode;
  int rate = 44100;
  // The listener's settings, percent (0-100), on the mixing devices. Volume scales the show's
  // own master volume; separation narrows the module's hard left and right panning in the mix
  // (100: as the module stores it; 0: mono). The module keeps its panning.
  int volume = 100;
  int separation = 100;
};

// Chooses the devices and the platform; the host calls it before the show starts the kit.
void configure(const Setup& setup);
DeviceKind active_device();  // after music_init: the device in use

// Capture: how many frames have arrived once the clock has reached t, for cutting the audio
// at a moment of the show.
std::uint64_t capture_frames_at(Nanos t);

// A seek's switch to real time (the clock goes on from the time reached): the playing module
// goes on from the capture device on the output device, from the tick under way, heard from the
// same music position; when no sound device answers, on the silent device. Returns the device
// in use after it. Only from the capture device; otherwise nothing changes. The player goes on
// exactly as it would have played on the output when the capture mixed at the output's rate,
// which a capture sink (even one that drops the audio) asks for; a run set up with
// audio_discarded mixes at another rate and must not be handed over.
DeviceKind hand_over_to_output();
// The output device's sound stops and goes on with the clock's pause, and the row it reports
// stands still meanwhile. No effect on the other devices.
void pause_output(bool paused);
// The output device: how much later the sound is heard than the clock's pictures, whose fields
// go up picture_delay after they start. The music keeps to the clock as on the capture device
// (a tick plays at the clock's time of its frame), so a host that holds or slows its clock by
// this keeps sound and pictures together, and the music in the same step with the pictures as
// in a virtual run. None while the output has not pulled, is paused or has stalled, no module
// plays, or another device is in use.
std::optional<Nanos> sound_lag(Nanos picture_delay);
// The listener's volume while the kit is open (Setup::volume), percent.
void set_volume_percent(int percent);

// The stored module image (pointers meaningless, samples delta-coded) as a standard
// four-channel module file ("M.K.") that common module players open. Empty when the image is
// not a valid module; then *error (if given) says why.
std::vector<std::uint8_t> export_module_file(std::span<const std::uint8_t> stored_image,
                                             std::string* error = nullptr);

// --- The kit's real-mode address space. ---
// The kit reaches module data through 32-bit far pointers (offset word, then segment word, as
// they lie in memory: offset in the low 16 bits). Memory joins the space by being mapped at a
// segment; linear address = segment * 16 + offset. The kit's allocator pool sits at
// kPoolSegment; the show's module image at kShowImageSegment; other mappings get the lowest
// free 64 KiB slot from kFirstFreeSegment on.
using FarPointer = std::uint32_t;
inline constexpr std::uint16_t kPlayerSegment = 0x0800;
inline constexpr std::uint16_t kPoolSegment = 0x1000;
inline constexpr std::uint16_t kShowImageSegment = 0x2000;
inline constexpr std::uint16_t kFirstFreeSegment = 0x3000;

constexpr FarPointer make_far_pointer(std::uint16_t segment, std::uint16_t offset) {
  return (FarPointer{segment} << 16) | offset;
}
constexpr std::uint32_t linear_address(FarPointer p) {
  return (p >> 16) * 16 + (p & 0xFFFF);
}

// Maps bytes at segment (0: the lowest free slot). Any earlier mapping that overlaps bytes is
// dropped first. Returns the far pointer of bytes[0], or 0 when the space has no room.
FarPointer map_memory(std::span<std::uint8_t> bytes, std::uint16_t segment = 0);
void unmap_memory(const void* start);
// The far pointer of p (which may be one past the end of its mapping); 0 if p is unmapped.
// Offsets within each 64 KiB of a mapping keep the mapping's segment: base:offset, then
// base+0x1000:offset, ...
FarPointer far_pointer(const void* p);
// The bytes [p, p + length) if they lie inside one mapping, else nullptr.
std::uint8_t* resolve_far_pointer(FarPointer p, std::size_t length);
// From p to the end of the mapping that holds p; empty if p is unmapped.
std::span<std::uint8_t> mapped_bytes_from(const void* p);

// --- The module image format (the kit's in-memory module form). ---
namespace image {
inline constexpr std::size_t kId = 0x00;
inline constexpr std::size_t kPlayer = 0x06;
inline constexpr std::size_t kSongName = 0x0A;
inline constexpr std::size_t kSongNameBytes = 32;
inline constexpr std::size_t kSongLength = 0x2A;
inline constexpr std::size_t kInstrumentCount = 0x2C;
inline constexpr std::size_t kPatternCount = 0x2E;
inline constexpr std::size_t kChannelCount = 0x30;
inline constexpr std::size_t kPanning = 0x39;
inline constexpr std::size_t kOrders = 0x59;
inline constexpr std::size_t kInstruments = 0x5D;
inline constexpr std::size_t kPatternTable = 0x61;
inline constexpr std::size_t kUsedFlags = 0x65;
inline constexpr std::size_t kHeaderBytes = 0x69;
// ModuleInstrument record.
inline constexpr std::size_t kInstrumentBytes = 64;
inline constexpr std::size_t kSample = 0x2D;
inline constexpr std::size_t kSampleLength = 0x31;
inline constexpr std::size_t kLoopStart = 0x33;
inline constexpr std::size_t kLoopEnd = 0x35;
inline constexpr std::size_t kLoopFlag = 0x37;
inline constexpr std::size_t kVolume = 0x38;
inline constexpr std::size_t kFinetune = 0x3D;
inline constexpr std::size_t kHandle = 0x3E;
inline constexpr std::uint8_t kUsed = 1;  // the only flag value that means "used"
}  // namespace image

// Little-endian fields of the image (which may lie at any alignment).
inline std::uint16_t load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline void store16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline std::uint32_t load32(const std::uint8_t* p) {
  return std::uint32_t{load16(p)} | (std::uint32_t{load16(p + 2)} << 16);
}
inline void store32(std::uint8_t* p, std::uint32_t v) {
  store16(p, static_cast<std::uint16_t>(v));
  store16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

// Where the parts of an image lie (byte offsets from its start), found by walking it the way
// it is relinked. kNoSample for instruments that hold no sample bytes.
struct ModuleLayout {
  static constexpr std::size_t kNoSample = ~std::size_t{0};
  std::uint16_t song_length = 0;
  std::uint16_t instrument_count = 0;
  std::uint16_t pattern_count = 0;
  std::size_t orders = 0;
  std::size_t instruments = 0;
  std::vector<std::size_t> patterns;  // each block's length word
  std::size_t used_flags = 0;
  std::vector<std::size_t> samples;
  std::size_t end = 0;
};
// False (and *error says why) when a part runs past the end of the image.
bool walk_module_image(std::span<const std::uint8_t> image, ModuleLayout& layout,
                       std::string* error);
// In-place decode of delta-coded sample bytes: an 8-bit running sum starting at 0.
void delta_decode(std::span<std::uint8_t> bytes);

// The far address the image's header stores for a player.
FarPointer module_player_address(const ModulePlayer* player);

// --- Test hooks: the kit's resource limits (defaults as below). ---
struct Limits {
  std::uint32_t kit_memory = 65536;         // bytes of the allocator pool that may be used
  std::uint16_t instrument_handles = 32;    // handles 1 ... instrument_handles
  std::uint32_t soundcard_memory = 262144;  // bytes of registered samples
};
void set_limits(const Limits& limits);
Limits limits();

}  // namespace glimbor::kit

namespace glimbor {

// The player's information record; the scenes read position and row.
struct MusicInfo {
  std::uint16_t position = 0;  // index into the order list
  std::uint16_t row = 0;       // 0-63 within the pattern
  std::uint16_t pattern = 0;
  std::uint16_t speed = 6;
  std::uint16_t tempo = 125;
  std::uint16_t tick = 0;  // within the row, from 0 to speed - 1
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
  invalid_block = 8,
  invalid_instrument = 9,
  not_configured = 10,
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
// The information record as the show last asked for it, without refreshing it (a refresh moves
// the capture device on): for a host that shows where the music stands.
const MusicInfo& music_last_information();
int music_set_update_rate(std::uint16_t rate);     // 1/100 Hz; 0 keeps the module's own tempo
int music_set_master_volume(std::uint8_t volume);  // 0-64
int music_stop_module(std::uint8_t* module);
int music_close();
int music_alloc(std::uint32_t size, void** out);
int music_free(void* block);
// type 1: 8-bit unsigned samples; copy 0: the device uses the bytes in place, copy 1: it keeps
// a copy. The handle is stored byte by byte, little-endian: it may be an unaligned record field.
int music_add_instrument(std::uint8_t* sample, int type, std::uint16_t length,
                         std::uint16_t loop_start, std::uint16_t loop_end, std::uint8_t volume,
                         std::uint8_t loop, int copy, std::uint16_t* handle);
int music_remove_instrument(std::uint16_t handle);

// For tests: while set, music_get_information reports what the source returns, each call.
void music_script_information(std::function<MusicInfo()> source);

// Closes what the kit opened, sets text mode 3, writes "Music kit error: " and the message to
// standard error and ends the process with status 1.
[[noreturn]] void music_error_exit(int code);
// The same, with a detail appended to the message: "<message> (<detail>)".
[[noreturn]] void music_error_exit(int code, const std::string& detail);

}  // namespace glimbor
