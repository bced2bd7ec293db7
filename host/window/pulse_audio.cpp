// The music kit's sound output through libpulse: a playback stream whose write requests pull
// from the kit on the client library's own thread. The server keeps timing information for the
// stream (interpolated between its updates), so each pull knows how long the audio already
// queued, and the sink's own buffer, take to play out.
#include "host/window/pulse_audio.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

namespace glimbor::host {

namespace {
constexpr std::uint32_t kFrameBytes = 4;  // 16-bit stereo
// What the server is asked to keep queued, and the smallest request it makes: about 46 ms
// ahead, topped up in 12 ms steps. The kit allows for the delay, so a longer queue costs only a
// slower answer to the volume keys; a shorter one runs dry on a busy machine, and the music
// heard then stops short for a moment.
constexpr std::uint32_t kTargetFrames = 2048;
constexpr std::uint32_t kRequestFrames = 512;
constexpr kit::Nanos kNanosPerMicro = 1000;
constexpr const char* kClientName = "glimbor";
constexpr const char* kStreamName = "the show's music";
}  // namespace

PulseAudioOutput::~PulseAudioOutput() {
  close();
}

void PulseAudioOutput::on_context(pa_context*, void* self) {
  pa_threaded_mainloop_signal(static_cast<PulseAudioOutput*>(self)->loop_, 0);
}

void PulseAudioOutput::on_stream(pa_stream*, void* self) {
  pa_threaded_mainloop_signal(static_cast<PulseAudioOutput*>(self)->loop_, 0);
}

kit::Nanos PulseAudioOutput::measured_latency() {
  pa_usec_t usec = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream_, &usec, &negative) != 0 || negative != 0) return 0;
  return static_cast<kit::Nanos>(usec) * kNanosPerMicro;
}

// Runs on the client library's thread with its lock held. Fills all the room the server has
// (a request left unanswered while paused included).
void PulseAudioOutput::on_write(pa_stream* stream, std::size_t, void* self) {
  auto* out = static_cast<PulseAudioOutput*>(self);
  if (out->paused_ || !out->pull_) return;
  std::size_t room = pa_stream_writable_size(stream);
  room -= room % kFrameBytes;
  while (room > 0) {
    void* data = nullptr;
    std::size_t bytes = room;
    if (pa_stream_begin_write(stream, &data, &bytes) != 0 || data == nullptr) return;
    bytes = std::min(bytes - bytes % kFrameBytes, room);
    if (bytes == 0) {
      pa_stream_cancel_write(stream);
      return;
    }
    // The time from now until the first frame written now is heard.
    out->latency_.store(out->measured_latency());
    out->pull_(
        std::span<std::int16_t>(static_cast<std::int16_t*>(data), bytes / sizeof(std::int16_t)));
    pa_stream_write(stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE);
    room -= bytes;
  }
}

bool PulseAudioOutput::wait_ready() {
  for (;;) {
    const pa_context_state_t c = pa_context_get_state(context_);
    if (!PA_CONTEXT_IS_GOOD(c)) {
      error_ = pa_strerror(pa_context_errno(context_));
      return false;
    }
    if (stream_ == nullptr) {
      if (c == PA_CONTEXT_READY) return true;
    } else {
      const pa_stream_state_t s = pa_stream_get_state(stream_);
      if (!PA_STREAM_IS_GOOD(s)) {
        error_ = pa_strerror(pa_context_errno(context_));
        return false;
      }
      if (s == PA_STREAM_READY) return true;
    }
    pa_threaded_mainloop_wait(loop_);
  }
}

bool PulseAudioOutput::open(int rate, std::function<void(std::span<std::int16_t>)> pull) {
  close();
  error_.clear();
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) {
    error_ = "cannot start the client library";
    return false;
  }
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), kClientName);
  pa_context_set_state_callback(context_, &PulseAudioOutput::on_context, this);
  // No server is started for us: with none running, another output is used.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) != 0 ||
      pa_threaded_mainloop_start(loop_) != 0) {
    error_ = pa_strerror(pa_context_errno(context_));
    close();
    return false;
  }
  pa_threaded_mainloop_lock(loop_);
  bool ok = wait_ready();
  if (ok) {
    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate), 2};
    stream_ = pa_stream_new(context_, kStreamName, &spec, nullptr);
    ok = stream_ != nullptr;
  }
  if (ok) {
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = kTargetFrames * kFrameBytes;
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = kRequestFrames * kFrameBytes;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    pull_ = std::move(pull);
    paused_ = false;
    pa_stream_set_state_callback(stream_, &PulseAudioOutput::on_stream, this);
    pa_stream_set_write_callback(stream_, &PulseAudioOutput::on_write, this);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    ok = pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) == 0 &&
         wait_ready();
  }
  pa_threaded_mainloop_unlock(loop_);
  if (!ok) {
    if (error_.empty()) error_ = pa_strerror(pa_context_errno(context_));
    close();
  }
  return ok;
}

void PulseAudioOutput::close() {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  if (stream_ != nullptr) {
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
  pull_ = nullptr;
}

kit::Nanos PulseAudioOutput::latency() const {
  return latency_.load();
}

// Callbacks run under the loop's lock: once it is released here, none is pulling, and while
// paused none will.
void PulseAudioOutput::set_paused(bool paused) {
  if (loop_ == nullptr || stream_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  paused_ = paused;
  if (pa_operation* o = pa_stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr)) {
    pa_operation_unref(o);
  }
  // Going on: the room the server asked for while paused is filled now.
  if (!paused) on_write(stream_, 0, this);
  pa_threaded_mainloop_unlock(loop_);
}

}  // namespace glimbor::host
