// The kit's sound output on the page: pulled on the main thread at each wait, queued to the
// page's audio worklet (or script processor), which plays it on the browser's audio thread.
#include <algorithm>
#include <cmath>

#include "host/web/web.h"

namespace glimbor::web {

namespace {
constexpr double kNanosPerSecond = 1e9;
// The largest pull at once, so that a long pause in the waits does not make one huge block.
constexpr int kMaxPullFrames = 4096;
}  // namespace

bool PageAudioOutput::open(int rate, std::function<void(std::span<std::int16_t>)> pull) {
  if (!glimbor_audio_open(rate)) return false;
  rate_ = rate;
  pull_ = std::move(pull);
  top_up();
  return true;
}

void PageAudioOutput::close() {
  if (!pull_) return;
  glimbor_audio_close();
  pull_ = nullptr;
  paused_ = false;
}

void PageAudioOutput::set_paused(bool paused) {
  if (!pull_ || paused == paused_) return;
  paused_ = paused;
  glimbor_audio_pause(paused ? 1 : 0);
}

kit::Nanos PageAudioOutput::latency() const {
  return latency_;
}

void PageAudioOutput::top_up() {
  if (!pull_ || paused_) return;
  const double queued = glimbor_audio_queued_frames();
  const int wanted = static_cast<int>(std::lround(kQueueSeconds * rate_ - queued));
  if (wanted <= 0) return;
  const int frames = std::min(wanted, kMaxPullFrames);
  // The first frame of this pull is heard after what is queued ahead of it has played.
  latency_ =
      static_cast<kit::Nanos>((queued / rate_ + glimbor_audio_output_latency()) * kNanosPerSecond);
  buffer_.resize(static_cast<std::size_t>(frames) * 2);
  pull_(buffer_);
  glimbor_audio_write(buffer_.data(), frames);
}

}  // namespace glimbor::web
