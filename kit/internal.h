// What the kit's source files share with each other (not part of the kit's interface).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace glimbor::kit::detail {

// A sample registered with the sound device.
struct Instrument {
  const std::uint8_t* bytes = nullptr;
  std::uint16_t length = 0;
  std::uint16_t loop_start = 0;
  std::uint16_t loop_end = 0;
  std::uint8_t volume = 0;
  bool loop = false;
  std::vector<std::uint8_t> copy;  // the device's own copy, when asked for one
};
const Instrument* find_instrument(std::uint16_t handle);  // nullptr: no such handle
void release_instruments();
void release_pool();

// Everything a four-channel module file is made from.
struct ModuleSample {
  std::string name;                     // the start of the record's text, up to its first 0
  std::span<const std::uint8_t> bytes;  // unsigned 8-bit, centred on 128; empty: no sample
  std::uint16_t loop_start = 0;
  std::uint16_t loop_end = 0;
  bool loop = false;
  std::uint8_t volume = 0;
  std::uint8_t finetune = 0;
};
struct ModuleParts {
  std::string name;
  std::span<const std::uint8_t> orders;
  std::vector<ModuleSample> samples;                    // instrument n is samples[n - 1]
  std::vector<std::span<const std::uint8_t>> patterns;  // packed rows, after the length word
  std::array<std::int8_t, 4> panning{};
};
inline constexpr int kChannels = 4;
inline constexpr int kRows = 64;
inline constexpr int kMaxSamples = 31;
inline constexpr int kMaxOrders = 128;
inline constexpr int kMaxPatterns = 64;

struct ConvertedModule {
  std::vector<std::uint8_t> file;  // an "M.K." module
  // Per pattern and row: the tempo an Fxx effect of that row sets (0: none).
  std::vector<std::array<std::uint8_t, kRows>> tempo_requests;
};
// The header's ID, channel count, song name and panning; false unless "M.K." with 4 channels.
bool read_header(const std::uint8_t* header, ModuleParts& parts, std::string& error);
bool convert_module(const ModuleParts& parts, ConvertedModule& out, std::string& error);

bool device_open();  // between music_init and music_close
// Releases everything the kit opened: the player, the device, the timer events, the samples
// and the pool. Safe to call when nothing is open.
void shut_down();
void switch_to_text_mode();  // the host's hook, if it gave one
// The error exit of a failure inside music_close.
[[noreturn]] void uninitialisation_failure_exit(int code);

// The device side of the player (devices.cpp).
Scheduler* scheduler();  // nullptr before configure
bool start_module(const ConvertedModule& module, const std::array<std::int8_t, 4>& panning,
                  std::string& error);
void stop_module();
void set_volume(std::uint8_t volume);
void set_update_rate(std::uint16_t rate);
// Position, row, speed and tempo of the tick being heard now.
MusicInfo heard_now();

void cancel_retrace_events();  // retrace.cpp

// When the picture the show starts drawing now will be seen, the show being read the music
// information once a frame (picture_timing.cpp). reset_picture_timing at music_init.
// halfway: the middle of the picture's time on the display instead of its first moment.
Nanos picture_seen_at(Nanos now, const std::function<Nanos(Nanos)>& seen_at, bool halfway);
void reset_picture_timing();

}  // namespace glimbor::kit::detail
