// libxmp, one tick at a time.
#include "kit/engine.h"

#include <algorithm>

namespace glimbor::kit::detail {
namespace {

inline constexpr int kThrowawayRate = 8000;  // libxmp's lowest mixing rate
inline constexpr int kPercent = 100;
inline constexpr int kXmpMaxVolume = 100;
inline constexpr int kKitMaxVolume = 64;
inline constexpr int kCentrePan = 0x80;

// A published tick in one 64-bit word: start frame (30 bits, over six hours at 44100 Hz), the
// tick within its row (6), position (8), row (6), speed (6), tempo (8).
inline constexpr int kTickShift = 30;
// Each shift is the previous one plus the width of the field below it: 30 + 6 = 36, 36 + 8 = 44,
// and so on up to 56 + 8 = 64. Widening a field moves every shift above it, and no bit is spare.
inline constexpr int kPositionShift = 36;
inline constexpr int kRowShift = 44;
inline constexpr int kSpeedShift = 50;
inline constexpr int kTempoShift = 56;
inline constexpr std::uint64_t kFrameMask = (std::uint64_t{1} << kTickShift) - 1;

std::uint8_t clamp_byte(int v, int max) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, max));
}

}  // namespace

Engine::~Engine() {
  close();
}

bool Engine::open(int rate, bool keep_audio) {
  // Must come before the lock: close() and unload() take mutex_ themselves, and it is not
  // recursive.
  close();
  std::lock_guard lock(mutex_);
  context_ = xmp_create_context();
  rate_ = rate;
  keep_audio_ = keep_audio;
  published_ = 0;
  return context_ != nullptr;
}

void Engine::close() {
  // The module has to go first, since unload() still needs the context that is freed below.
  unload();
  std::lock_guard lock(mutex_);
  if (context_ != nullptr) xmp_free_context(context_);
  context_ = nullptr;
}

bool Engine::load(const ConvertedModule& module, const std::array<std::int8_t, 4>& panning,
                  std::string& error) {
  // The old module stops before the new one is tried, so a failed load leaves nothing playing.
  unload();
  std::lock_guard lock(mutex_);
  if (context_ == nullptr) {
    error = "no player context";
    return false;
  }
  if (xmp_load_module_from_memory(context_, module.file.data(),
                                  static_cast<long>(module.file.size())) != 0) {
    error = "the player cannot load the converted module";
    return false;
  }
  xmp_module_info info;
  xmp_get_module_info(context_, &info);
  for (int c = 0; c < kChannels && c < info.mod->chn; ++c) {
    // Signed panning becomes libxmp's 0-255 scale: -64 gives 0, 0 gives 128, and 64 gives 256,
    // which the clamp brings to 255.
    info.mod->xxc[c].pan = std::clamp(kCentrePan + 2 * panning[c], 0, 255);
  }
  const int rate = keep_audio_ ? rate_ : kThrowawayRate;
  // Format 0 is signed 16-bit stereo, which play_tick() relies on when it reads the buffer as
  // int16_t.
  const int format = keep_audio_ ? 0 : (XMP_FORMAT_8BIT | XMP_FORMAT_MONO);
  if (xmp_start_player(context_, rate, format) != 0) {
    // playing_ is still false here, so a later unload() would return early and never release this
    // module.
    xmp_release_module(context_);
    error = "the player does not start";
    return false;
  }
  // The module is ours: play it as ProTracker does (Fxx from 0x20 on sets the tempo), whatever
  // the library would guess from its contents.
  xmp_set_player(context_, XMP_PLAYER_MODE, XMP_MODE_PROTRACKER);
  xmp_set_player(context_, XMP_PLAYER_MIX, separation_);
  // The setters store their values even when nothing plays; they reach the new player here.
  apply_volume();
  orders_.assign(info.mod->xxo, info.mod->xxo + info.mod->len);
  tempo_requests_ = module.tempo_requests;
  // Readers go by this count alone, so zeroing it hides the previous module's ticks without
  // clearing the ring.
  published_ = 0;
  playing_ = true;
  return true;
}

void Engine::unload() {
  std::lock_guard lock(mutex_);
  // playing_ is true only between a successful load and the next unload, so repeated calls, or
  // calls without a context, end here.
  if (!playing_) return;
  playing_ = false;
  xmp_end_player(context_);
  xmp_release_module(context_);
}

void Engine::set_volume(std::uint8_t volume) {
  std::lock_guard lock(mutex_);
  volume_ = std::min<std::uint8_t>(volume, kKitMaxVolume);
  if (playing_) apply_volume();
}

void Engine::set_loudness(int percent) {
  std::lock_guard lock(mutex_);
  loudness_ = std::clamp(percent, 0, kPercent);
  if (playing_) apply_volume();
}

// The mixer pans each channel this share of the way from the centre to where the module puts
// it; the module itself keeps its panning.
void Engine::set_separation(int percent) {
  std::lock_guard lock(mutex_);
  separation_ = std::clamp(percent, 0, kPercent);
  if (playing_) xmp_set_player(context_, XMP_PLAYER_MIX, separation_);
}

void Engine::apply_volume() {
  // Multiplying before the one division keeps precision: volume 32 at 50 percent gives 32 * 100 *
  // 50 / 6400 = 25. The result rounds down, so volume 1 at 50 percent is silent.
  xmp_set_player(context_, XMP_PLAYER_VOLUME,
                 volume_ * kXmpMaxVolume * loudness_ / (kKitMaxVolume * kPercent));
}

std::optional<PlayedTick> Engine::play_tick(std::uint64_t frame, std::vector<std::int16_t>* out) {
  std::lock_guard lock(mutex_);
  if (!playing_) return std::nullopt;
  xmp_play_frame(context_);
  xmp_frame_info fi;
  xmp_get_frame_info(context_, &fi);
  if (keep_audio_ && out != nullptr) {
    const auto* samples = static_cast<const std::int16_t*>(fi.buffer);
    // buffer_size counts bytes, hence the halving to get 16-bit samples, left and right
    // interleaved.
    out->insert(out->end(), samples, samples + fi.buffer_size / 2);
  }
  PlayedTick played;
  Tick& t = played.tick;
  t.start_frame = frame;
  t.position = clamp_byte(fi.pos, 255);
  // These limits keep each value within its bit field; publish() does not mask them, so a larger
  // one would spill into its neighbour.
  t.row = clamp_byte(fi.row, kRows - 1);
  t.tick = clamp_byte(fi.frame, 63);
  t.speed = clamp_byte(fi.speed, 63);
  t.tempo = clamp_byte(fi.bpm, 255);
  // The table is indexed by pattern, not by position in the order list. On later ticks of a row,
  // requested_tempo stays 0.
  if (fi.frame == 0 && fi.pattern >= 0 &&
      static_cast<std::size_t>(fi.pattern) < tempo_requests_.size()) {
    played.requested_tempo = tempo_requests_[fi.pattern][t.row];
  }
  publish(t);
  return played;
}

std::uint64_t Engine::tick_frames(int rate, std::uint8_t tempo) {
  // The tick lasts kTickTempoMs / tempo ms (125: 20 ms).
  constexpr std::uint64_t kTickTempoMs = 2500;
  constexpr std::uint64_t kMsPerSecond = 1000;
  if (tempo == 0) return 0;
  // At 44100 Hz, tempo 125 gives 882 frames; tempo 128 gives 861.3, cut to 861.
  return static_cast<std::uint64_t>(rate) * kTickTempoMs / (std::uint64_t{tempo} * kMsPerSecond);
}

void Engine::publish(const Tick& t) {
  const std::uint64_t v =
      (t.start_frame & kFrameMask) | (std::uint64_t{t.tick} << kTickShift) |
      (std::uint64_t{t.position} << kPositionShift) | (std::uint64_t{t.row} << kRowShift) |
      (std::uint64_t{t.speed} << kSpeedShift) | (std::uint64_t{t.tempo} << kTempoShift);
  // Relaxed is enough: play_tick() calls this with the mutex held, so no other tick is being
  // published meanwhile.
  const std::uint64_t n = published_.load(std::memory_order_relaxed);
  ring_[n % kRingTicks].store(v, std::memory_order_relaxed);
  // The slot is written before the count is released, so a reader that acquires the new count also
  // sees the tick stored for it.
  published_.store(n + 1, std::memory_order_release);
}

Tick Engine::unpack(std::uint64_t v) {
  Tick t;
  t.start_frame = v & kFrameMask;
  t.tick = static_cast<std::uint8_t>((v >> kTickShift) & 0x3F);
  t.position = static_cast<std::uint8_t>(v >> kPositionShift);
  t.row = static_cast<std::uint8_t>((v >> kRowShift) & 0x3F);
  t.speed = static_cast<std::uint8_t>((v >> kSpeedShift) & 0x3F);
  t.tempo = static_cast<std::uint8_t>(v >> kTempoShift);
  return t;
}

std::optional<Tick> Engine::tick_at(std::uint64_t frame) const {
  const std::uint64_t n = published_.load(std::memory_order_acquire);
  // Only the last kRingTicks ticks still exist: with n = 1500 the search runs from tick 1499 (slot
  // 475) back to tick 476.
  const std::uint64_t oldest = n > kRingTicks ? n - kRingTicks : 0;
  std::optional<Tick> earliest;
  for (std::uint64_t i = n; i > oldest; --i) {
    const Tick t = unpack(ring_[(i - 1) % kRingTicks].load(std::memory_order_relaxed));
    // Going from newest to oldest, the first tick that starts at or before frame is the one
    // wanted: with starts 0, 882 and 1764, frame 1000 finds 882. The frame is masked because the
    // stored starts are.
    if (t.start_frame <= (frame & kFrameMask)) return t;
    earliest = t;
  }
  return earliest;  // frame lies before every tick kept: the oldest one is the nearest
}

std::optional<Tick> Engine::latest() const {
  const std::uint64_t n = published_.load(std::memory_order_acquire);
  if (n == 0) return std::nullopt;
  return unpack(ring_[(n - 1) % kRingTicks].load(std::memory_order_relaxed));
}

std::uint8_t Engine::pattern_at(std::uint8_t position) const {
  // A position past the end of the order list gives 0, which a caller cannot tell from pattern 0.
  return position < orders_.size() ? orders_[position] : 0;
}

}  // namespace glimbor::kit::detail
