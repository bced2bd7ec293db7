// The show in virtual time, as fast as the machine runs it, with optional captures and a summary
// of the scenes.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hal/hal.h"
#include "host/common/audio_rate.h"
#include "host/common/escape_control.h"
#include "host/common/frame_rgb.h"
#include "host/common/png_writer.h"
#include "host/common/summary.h"
#include "host/headless/frame_hash.h"
#include "host/headless/headless.h"
#include "host/headless/wav_writer.h"
#include "show/show.h"

namespace glimbor::host {

namespace {
constexpr double kNanosPerSecond = 1e9;
// The scene calls of a full show: six scenes, the circle transition twice.
constexpr int kSceneCalls = 7;
constexpr std::uint64_t kProgressEveryFrames = 64;
constexpr int kProgressWidth = 28;

MusicPoint music_now() {
  MusicInfo* info = nullptr;
  music_get_information(&info);
  return info != nullptr ? MusicPoint{info->position, info->row} : MusicPoint{};
}

// Captures that write files; the first failure is kept and ends the run with status 1.
struct Captures {
  std::string frames_dir;
  std::uint32_t every = 1;
  std::FILE* hashes = nullptr;
  WavWriter wav;
  std::string error;

  bool fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }
};

void show_progress(const Summary& summary, const pc::Machine& machine,
                   std::chrono::steady_clock::time_point wall_start) {
  const auto calls = static_cast<int>(summary.scenes.size());
  const int filled = calls * kProgressWidth / kSceneCalls;
  const double show = static_cast<double>(machine.now()) / kNanosPerSecond;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  std::fprintf(stderr, "\r[%.*s%.*s] %d/%d %-18s frame %7llu  %7.1f s  %6.1fx ", filled,
               "############################", kProgressWidth - filled,
               "............................", calls, kSceneCalls,
               calls > 0 ? summary.scenes.back().name.c_str() : "",
               static_cast<unsigned long long>(machine.frames_presented()), show,
               wall > 0 ? show / wall : 0.0);
  std::fflush(stderr);
}
}  // namespace

int run_headless(const Options& options) {
  install_stop_signals();
  Captures captures;
  captures.frames_dir = options.frames_dir;
  captures.every = options.every;
  if (!captures.frames_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(captures.frames_dir, ec);
    if (ec) {
      std::fprintf(stderr, "glimbor: cannot create %s: %s\n", captures.frames_dir.c_str(),
                   ec.message().c_str());
      return 1;
    }
  }
  if (!options.hashes_file.empty()) {
    captures.hashes = std::fopen(options.hashes_file.c_str(), "w");
    if (captures.hashes == nullptr) {
      std::fprintf(stderr, "glimbor: cannot open %s: %s\n", options.hashes_file.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  if (!options.wav_file.empty() &&
      !captures.wav.open(options.wav_file, kAudioRate, captures.error)) {
    std::fprintf(stderr, "glimbor: %s\n", captures.error.c_str());
    if (captures.hashes != nullptr) std::fclose(captures.hashes);
    return 1;
  }

  pc::Machine machine(pc::TimeKind::virtual_);
  install_machine(&machine);
  kit::Setup setup;
  setup.scheduler = &machine;
  setup.device = options.no_sound ? kit::DeviceKind::silent : kit::DeviceKind::capture;
  if (captures.wav.is_open()) {
    setup.capture = [&captures](std::span<const std::int16_t> stereo) {
      captures.wav.write(stereo);
    };
  }
  setup.seen_at = pc::field_seen_from;  // the emulated monitor is the display
  setup.set_text_mode = [&machine] { machine.bios_set_mode(pc::kModeText80x25); };
  setup.rate = kAudioRate;
  kit::configure(setup);

  const bool progress = isatty(STDERR_FILENO) != 0;
  const auto wall_start = std::chrono::steady_clock::now();
  Summary summary;
  pc::Nanos scene_start = 0;
  set_scene_observer([&](const char* name, bool started) {
    if (started) {
      SceneRow row;
      row.name = name;
      row.first_frame = machine.frames_presented();
      row.start = music_now();
      summary.scenes.push_back(row);
      scene_start = machine.now();
      return;
    }
    if (summary.scenes.empty()) return;
    SceneRow& row = summary.scenes.back();
    const std::uint64_t presented = machine.frames_presented();
    row.last_frame = presented > row.first_frame ? presented - 1 : row.first_frame;
    row.end = music_now();
    row.seconds = static_cast<double>(machine.now() - scene_start) / kNanosPerSecond;
  });

  EscapeControl escape([&machine](std::uint8_t code) { machine.key_event(code); },
                       options.escape_at, options.max_seconds);
  FrameRgb rgb{};
  machine.set_display([&](const pc::Frame& frame) {
    escape.at_frame(frame);
    if (captures.hashes != nullptr &&
        std::fputs(hash_line(frame.number, frame_hash(frame)).c_str(), captures.hashes) < 0) {
      captures.fail("cannot write " + options.hashes_file);
    }
    if (!captures.frames_dir.empty() && frame.number % captures.every == 0 &&
        captures.error.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%06llu.png",
                    static_cast<unsigned long long>(frame.number));
      frame_to_rgb(frame, rgb);
      std::string error;
      if (!write_png((std::filesystem::path(captures.frames_dir) / name).string(), rgb, kFrameWidth,
                     kFrameHeight, error)) {
        captures.fail(error);
      }
    }
    if (progress && frame.number % kProgressEveryFrames == 0) {
      show_progress(summary, machine, wall_start);
    }
  });

  const int status = run_show();

  const auto wall_end = std::chrono::steady_clock::now();
  machine.set_display(nullptr);
  set_scene_observer(nullptr);
  if (progress) std::fprintf(stderr, "\r\033[K");

  summary.frames = machine.frames_presented();
  summary.show_seconds = static_cast<double>(machine.now()) / kNanosPerSecond;
  summary.wall_seconds = std::chrono::duration<double>(wall_end - wall_start).count();
  summary.speed = summary.wall_seconds > 0 ? summary.show_seconds / summary.wall_seconds : 0;
  install_machine(nullptr);

  if (captures.hashes != nullptr && std::fclose(captures.hashes) != 0) {
    captures.fail("cannot write " + options.hashes_file);
  }
  std::string wav_error;
  if (!captures.wav.close(wav_error)) captures.fail(options.wav_file + ": " + wav_error);

  std::fputs(summary_table(summary).c_str(), stdout);
  if (!options.json_file.empty()) {
    std::FILE* json = std::fopen(options.json_file.c_str(), "w");
    const std::string text = summary_json(summary);
    if (json == nullptr || std::fputs(text.c_str(), json) < 0 || std::fclose(json) != 0) {
      captures.fail("cannot write " + options.json_file);
    }
  }
  if (!captures.error.empty()) {
    std::fprintf(stderr, "glimbor: %s\n", captures.error.c_str());
    return 1;
  }
  return status;
}

}  // namespace glimbor::host
