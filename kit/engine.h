// The module player underneath every device: one libxmp context that plays a converted module
// one tick at a time and publishes each tick's (frame, position, row) through atomics, so that
// another thread can tell which row a frame belongs to.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <xmp.h>

#include "kit/internal.h"

namespace glimbor::kit::detail {

struct Tick {
  std::uint64_t start_frame = 0;  // the tick's first frame, counted by the device
  std::uint8_t position = 0;
  std::uint8_t row = 0;
  std::uint8_t tick = 0;  // within its row, from 0
  std::uint8_t speed = 0;
  std::uint8_t tempo = 0;
};

struct PlayedTick {
  Tick tick;
  std::uint8_t requested_tempo = 0;  // first tick of a row with an Fxx tempo effect: its tempo
};

class Engine {
 public:
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // Creates the player context. With keep_audio the ticks are mixed at rate as 16-bit stereo;
  // without, they are mixed as cheaply as the library allows and thrown away.
  bool open(int rate, bool keep_audio);
  void close();

  // Starts module at order 0, row 0 (replacing any module playing).
  bool load(const ConvertedModule& module, const std::array<std::int8_t, 4>& panning,
            std::string& error);
  void unload();
  bool playing() const { return playing_.load(); }
  void set_volume(std::uint8_t volume);  // 0-64
  // The listener's loudness (scales the module's master volume) and the stereo separation of
  // the mix (100: the module's panning; 0: mono), both percent, 0-100.
  void set_loudness(int percent);
  void set_separation(int percent);

  // Plays one tick and appends its audio to out (when audio is kept); the tick is published as
  // starting at frame. Nothing when no module plays.
  std::optional<PlayedTick> play_tick(std::uint64_t frame, std::vector<std::int16_t>* out);

  // The frames of one tick at tempo when mixed at rate: the player's 2.5 s / tempo, rounded
  // down to whole frames as it rounds them.
  static std::uint64_t tick_frames(int rate, std::uint8_t tempo);

  // The latest published tick starting at or before frame (or the latest of all).
  std::optional<Tick> tick_at(std::uint64_t frame) const;
  std::optional<Tick> latest() const;
  std::uint8_t pattern_at(std::uint8_t position) const;

 private:
  static constexpr std::size_t kRingTicks = 1024;
  void publish(const Tick& t);
  void apply_volume();  // with the mutex held, while playing
  static Tick unpack(std::uint64_t v);

  mutable std::mutex mutex_;  // guards the context: held for one tick, or one setting
  xmp_context context_ = nullptr;
  int rate_ = 0;
  bool keep_audio_ = false;
  std::atomic<bool> playing_{false};
  std::uint8_t volume_ = 64;
  int loudness_ = 100;
  int separation_ = 100;
  std::vector<std::uint8_t> orders_;
  std::vector<std::array<std::uint8_t, kRows>> tempo_requests_;
  std::array<std::atomic<std::uint64_t>, kRingTicks> ring_{};
  std::atomic<std::uint64_t> published_{0};
};

}  // namespace glimbor::kit::detail
