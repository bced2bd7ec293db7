/*
 * Tries the PulseAudio output first and SDL's second, then passes pause and close on to whichever
 * one opened. Two pointers hold the state: open_ is null while nothing is open, while last_
 * outlives close so that the delay and its source can still be reported afterwards.
 */
#include "host/window/sound_output.h"

#include <cstdlib>
#include <cstring>

namespace glimbor::host {

namespace {
// SDL_AUDIODRIVER names the output a user wants; only its PulseAudio driver is ours to replace.
bool pulse_wanted() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver == nullptr || *driver == '\0' || std::strcmp(driver, "pulseaudio") == 0 ||
         std::strcmp(driver, "pipewire") == 0;
}
}  // namespace

bool SoundOutput::open(int rate, std::function<void(std::span<std::int16_t>)> pull) {
  close();
  // pull is copied here because a failed PulseAudio open must leave it whole for SDL's attempt,
  // which may take it by move.
  if (pulse_wanted() && pulse_.open(rate, pull)) {
    open_ = &pulse_;
  } else if (sdl_.open(rate, std::move(pull))) {
    open_ = &sdl_;
  }
  if (open_ != nullptr) last_ = open_;
  return open_ != nullptr;
}

void SoundOutput::close() {
  if (open_ != nullptr) open_->close();
  open_ = nullptr;
}

kit::Nanos SoundOutput::latency() const {
  return last_ != nullptr ? last_->latency() : 0;
}

void SoundOutput::set_paused(bool paused) {
  if (open_ != nullptr) open_->set_paused(paused);
}

const char* SoundOutput::latency_source() const {
  return last_ == &pulse_ ? "as the sound server reports it"
                          : "estimated: SDL's buffer and one more, SDL tells no delay";
}

}  // namespace glimbor::host
