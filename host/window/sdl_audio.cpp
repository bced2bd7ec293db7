// The music kit's sound output through SDL2 audio: SDL's audio thread pulls 16-bit stereo.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include "host/window/sdl_audio.h"

namespace glimbor::host {

namespace {
constexpr Uint16 kBufferFrames = 1024;
// SDL's buffer plus about one more held by the system's sound server or driver.
constexpr int kBuffersInFlight = 2;

// While it lives, standard error goes nowhere: the sound libraries under SDL (ALSA, the sound
// servers' clients) print their own complaints when no device answers; SDL's error string
// says what matters, and the host reports it in one line.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};
}  // namespace

SdlAudioOutput::~SdlAudioOutput() {
  close();
}

bool SdlAudioOutput::open(int rate, std::function<void(std::span<std::int16_t>)> pull) {
  close();
  const QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    return false;
  }
  pull_ = std::move(pull);
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = &SdlAudioOutput::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error_ = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    pull_ = nullptr;
    return false;
  }
  latency_ = kit::Nanos{kBuffersInFlight} * have.samples * 1'000'000'000 / rate;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for the audio thread to leave the callback
  device_ = 0;
  pull_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

kit::Nanos SdlAudioOutput::latency() const {
  return latency_;
}

// SDL pauses under the device's lock: once this returns, the callback is not running.
void SdlAudioOutput::set_paused(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudioOutput::callback(void* self, std::uint8_t* stream, int bytes) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  output->pull_(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream),
                                        static_cast<std::size_t>(bytes) / sizeof(std::int16_t)));
}

}  // namespace glimbor::host
