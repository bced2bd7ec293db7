// The command line of the glimbor program.
#include <CLI/CLI.hpp>
#include <ostream>

#include "host/common/options.h"

namespace glimbor::host {

std::optional<int> parse_options(int argc, const char* const* argv, Options& options,
                                 std::ostream& out, std::ostream& err) {
  CLI::App app{
      "glimbor: a 1990s PC demo, six music-driven scenes in 320x200x256 with a four-channel "
      "tracker module.\nWithout options it plays in a window with sound (Escape ends a scene and, "
      "held, the show; F11 or Alt+Enter: fullscreen; F12: screenshot).",
      "glimbor"};
  app.set_version_flag("--version", std::string("glimbor ") + GLIMBOR_VERSION);

  auto* headless = app.add_flag("--headless", options.headless,
                                "Run in virtual time as fast as possible, without a window, and "
                                "print a summary of the scenes");
  app.add_flag("--no-sound", options.no_sound, "Use the silent sound device");
  app.add_flag("--fullscreen", options.fullscreen, "Start the window in fullscreen")
      ->excludes(headless);
  std::string scaler = "auto";
  app.add_option("--scaler", scaler,
                 "How the window scales the picture: gpu (the graphics renderer), cpu (the "
                 "processor), auto (cpu when the renderer is software)")
      ->check(CLI::IsMember({"auto", "gpu", "cpu"}))
      ->excludes(headless);
  std::string pacing = "auto";
  app.add_option("--pacing", pacing,
                 "How the window paces the show's 70.086 Hz to the display: exact (each frame "
                 "once, at its own time), vsync (the newest frame at each refresh), blend (the "
                 "two frames around each refresh, mixed), auto (from the display's rate)")
      ->check(CLI::IsMember({"auto", "exact", "vsync", "blend"}))
      ->excludes(headless);
  app.add_flag("--stats", options.stats,
               "At the end, print the window's frame pacing, its start-up time and processor use")
      ->excludes(headless);
  app.add_option("--frames", options.frames_dir, "Write presented frames as PNG into DIR")
      ->type_name("DIR")
      ->needs(headless);
  app.add_option("--every", options.every, "With --frames: write every N-th frame")
      ->type_name("N")
      ->check(CLI::Range(1u, 1'000'000u));
  app.add_option("--hashes", options.hashes_file,
                 "Write one line per presented frame: number and FNV-1a hash")
      ->type_name("FILE")
      ->needs(headless);
  auto* no_sound = app.get_option("--no-sound");
  app.add_option("--wav", options.wav_file, "Capture the audio as 16-bit stereo 44100 Hz WAV")
      ->type_name("FILE")
      ->needs(headless)
      ->excludes(no_sound);
  app.add_option("--json", options.json_file, "Write the summary as JSON")
      ->type_name("FILE")
      ->needs(headless);
  app.add_option("--escape-at", options.escape_at, "Hold Escape from this presented frame on")
      ->type_name("FRAME")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                       ? std::string()
                       : std::string("not a frame number: " + text);
          },
          "", "frame number"));
  app.add_option("--max-seconds", options.max_seconds,
                 "Hold Escape once the show has run this many seconds")
      ->type_name("S")
      ->check(CLI::Range(0.0, 1.0e7));
  app.add_option("--export-module", options.export_module,
                 "Write the music as a standard four-channel module file and exit")
      ->type_name("FILE");
  app.add_option("--export-module-image", options.export_module_image,
                 "Write the stored module image bytes as embedded and exit")
      ->type_name("FILE");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? 0 : kExitUsage;
  }
  options.scaler = scaler == "gpu"   ? Scaler::gpu
                   : scaler == "cpu" ? Scaler::cpu
                                     : Scaler::automatic;
  options.pacing = pacing == "exact"   ? Pacing::exact
                   : pacing == "vsync" ? Pacing::vsync
                   : pacing == "blend" ? Pacing::blend
                                       : Pacing::automatic;
  if (app.count("--every") > 0 && options.frames_dir.empty()) {
    err << "--every requires --frames\n";
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace glimbor::host
