// The command line of the glimbor program.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/common/options.h"

#include "host/common/option_checks.h"
#include "host/common/output_clash.h"

namespace glimbor::host {

namespace {
// range_error multiplies the seconds by 1e9; at this limit that makes 1e16, well within a 64-bit
// integer.
constexpr double kMaxSeconds = 1.0e7;
constexpr std::uint32_t kMaxEvery = 1'000'000;

// Must stay a single digit, because parse_factor reads exactly one character.
constexpr std::uint32_t kMaxRecordScale = 8;

// Gives the factor for one digit from 1 to kMaxRecordScale and nothing for other text: "8" gives
// 8, while "", "0", "9" and "10" are refused. The length is tested before text[0] is read, and the
// test against '1' keeps the later subtraction from going negative.
std::optional<std::uint32_t> parse_factor(const std::string& text) {
  if (text.empty() || text.size() > 1 || text[0] < '1' ||
      static_cast<std::uint32_t>(text[0] - '0') > kMaxRecordScale) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(text[0] - '0');
}

// "N" or "AxB": the horizontal and vertical factors.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_record_scale(const std::string& text) {
  // Only the first x splits the text. "5x6" gives 5 and 6; "4" has no x, so the whole text is the
  // factor for both directions. "5x" leaves an empty second part and "2x3x4" leaves "3x4", and
  // parse_factor refuses both.
  const std::size_t x = text.find('x');
  const auto across = parse_factor(text.substr(0, x));
  const auto down = x == std::string::npos ? across : parse_factor(text.substr(x + 1));
  if (!across || !down) return std::nullopt;
  return std::make_pair(*across, *down);
}

// Frames beyond any show: their times would not fit the clock's arithmetic.
constexpr std::uint64_t kFramesBeyondAnyShow = 1'000'000'000'000;

// Nanoseconds as seconds with three decimals, for messages: 1'500'000'000 becomes "1.500 s".
std::string at_seconds(pc::Nanos t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(t) / 1e9);
  return text;
}

// A range that captures nothing: the end (--until, or where --max-seconds or --escape-at hold
// Escape) comes before the start. Scenes and times are compared by when each scene call begins.
std::string range_error(const Options& options, const std::string& start_text,
                        const std::string& until_text) {
  // Without a start the capture begins with the show, so there is no range to compare and the
  // other end options pass unchecked here.
  if (!options.start) return {};
  const ShowPoint& start = *options.start;
  const bool silent = options.no_sound;
  // The silent device changes how long scenes last, so the time at which a scene begins depends on
  // --no-sound and both points must be timed with the same setting.
  const pc::Nanos from = point_time(start, silent);
  // A start given as a scene gets its time added, so that the message can be compared with an end
  // given in seconds; a start given as a time already shows it.
  const std::string start_named =
      "--start " + start_text + (start.step ? " (from " + at_seconds(from) + ")" : "");
  if (options.until) {
    const ShowPoint& until = *options.until;
    // Two scenes compare by their step in the show, with no need for times; any other pair
    // compares by time. Equality counts as before in both cases, since a range that ends where it
    // starts holds nothing: --start 10 --until 10 is refused.
    const bool before =
        start.step && until.step ? *until.step <= *start.step : point_time(until, silent) <= from;
    if (before) {
      // Times are spelled out only where a scene meets a time. With two scenes the message gives
      // just the names, as their order explains the error.
      return "--until " + until_text +
             (until.step && !start.step ? " (from " + at_seconds(point_time(until, silent)) + ")"
                                        : "") +
             " does not come after " + (until.step ? "--start " + start_text : start_named);
    }
  }
  // Escape held at a frame still lets that frame be captured.
  if (options.max_seconds && static_cast<pc::Nanos>(*options.max_seconds * 1e9) < from) {
    // The %g form prints the number about as it was typed, 10 rather than 10.000000.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", *options.max_seconds);
    return "--max-seconds " + std::string(seconds) + " ends the show before " + start_named;
  }
  // The bound is tested before the conversion to a signed number and to a time. The option takes
  // values up to UINT64_MAX, which the cast would turn into -1, a frame before any start. Frames
  // at or past the bound are accepted here without a check.
  if (options.escape_at && *options.escape_at < kFramesBeyondAnyShow &&
      pc::retrace_end(static_cast<std::int64_t>(*options.escape_at)) < from) {
    return "--escape-at " + std::to_string(*options.escape_at) + " (at " +
           at_seconds(pc::retrace_end(static_cast<std::int64_t>(*options.escape_at))) +
           ") ends the show before " + start_named;
  }
  return {};
}

// The files the options name, for the check that no two are one.
std::vector<NamedOutput> named_outputs(const Options& options) {
  // Lists only options that name a real path: unset ones are empty, and those set to standard
  // output are counted separately in parse_options. A new option that writes a file has to be
  // added here to take part in the clash check.
  std::vector<NamedOutput> outputs;
  const auto add = [&](const char* option, const std::string& path, OutputKind kind) {
    if (!path.empty() && path != kStandardOutput) outputs.push_back({option, path, kind});
  };
  add("--frames", options.frames_dir, OutputKind::frames_folder);
  add("--hashes", options.hashes_file, OutputKind::file);
  add("--wav", options.wav_file, OutputKind::file);
  add("--json", options.json_file, OutputKind::file);
  add("--events", options.events_file, OutputKind::file);
  add("--record", options.record_file, OutputKind::file);
  add("--still", options.still_file, OutputKind::file);
  add("--export-module", options.export_module, OutputKind::file);
  add("--export-module-image", options.export_module_image, OutputKind::file);
  return outputs;
}
}  // namespace

// Returns nothing when the program should go on with the options, or the exit status when it
// should end. Fields are filled in while parsing, so after a status they may be partly set.
// Options not given leave their fields as the caller passed them.
std::optional<int> parse_options(int argc, const char* const* argv, Options& options,
                                 std::ostream& out, std::ostream& err) {
  // Each option below is bound by reference to a field or a local, which the parse writes. The
  // locals hold words that are turned into enums, points or factors afterwards, so they must be
  // declared outside the try block.
  CLI::App app{
      "glimbor: a 1990s PC demo, six music-driven scenes in 320x200x256 with a four-channel "
      "tracker module.\nWithout options it plays in a window with sound.\n"
      "Keys in the window: Escape (a tap) ends the current scene, held it ends the show, as Q "
      "does; Space pauses and resumes; Left and Right: 5 s back and on, Down and Up: 60 s; . and "
      ",: a frame on and back (paused); Page Down or N: next scene; Page Up or B: the start of "
      "this scene (of the one before within its first second); Home: the show from the start; + "
      "and -: volume; M: mute; F, F11 or Alt+Enter: fullscreen; F12: screenshot; O: the "
      "on-screen display for good, or none; I: the study overlay; 1-5: the picture, BufferA, "
      "BufferB, BufferC, the distortion map.",
      "glimbor"};
  app.set_version_flag("--version", std::string("glimbor ") + GLIMBOR_VERSION);

  // The pointer is kept because the options below refer to it: window options exclude it and most
  // capture options need it. Such conflicts then end in the parse as usage errors, whatever the
  // order of the arguments.
  auto* headless = app.add_flag("--headless", options.headless,
                                "Run in virtual time as fast as possible, without a window, and "
                                "print a summary of the scenes");
  app.add_flag(
      "--no-sound", options.no_sound,
      "Use the silent sound device. Its timer runs the music at the update rate each "
      "scene asks for, so most scenes (the cube and the credits most of all) speed it up and "
      "the whole show takes about 118 s instead of 196 s: the kit's timer-driven tempo, "
      "not a fault");
  app.add_flag("--fullscreen", options.fullscreen, "Start the window in fullscreen")
      ->excludes(headless);
  // A default set this way does not pass through the check; it only has to be a word that the
  // mapping after the parse understands. The same holds for look and pacing.
  std::string scaler = "auto";
  app.add_option("--scaler", scaler,
                 "How the window scales the picture: gpu (the graphics renderer), cpu (the "
                 "processor), auto (cpu when the renderer is software)")
      ->check(CLI::IsMember({"auto", "gpu", "cpu"}))
      ->excludes(headless);
  std::string look = "sharp";
  app.add_option("--look", look,
                 "How the window draws the picture: sharp (square pixels), vga (as a VGA monitor "
                 "showed it: 400 beam lines, a phosphor mask where the window is large enough), "
                 "auto (vga where the picture is at least 1000 pixels tall); the L key cycles")
      ->check(CLI::IsMember({"sharp", "vga", "auto"}))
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
  app.add_option("--events", options.events_file,
                 "Write a line per event of the window (prompt, show, scene NAME FRAME, paused "
                 "FRAME, resumed, seek WHERE SECONDS, seeked FRAME, view NAME, display "
                 "shown|hidden, overlay on|off, volume PERCENT, fullscreen on|off, look ASKED "
                 "SHOWN, restored, ended STATUS) to FILE as its picture reaches the screen, each "
                 "with the seconds since start")
      ->type_name("FILE")
      ->check(file_name())
      ->excludes(headless);
  app.add_option("--frames", options.frames_dir, "Write presented frames as PNG into DIR")
      ->type_name("DIR")
      ->check(file_name())
      ->needs(headless);
  // Uses transform rather than check because whole_number rewrites the text, and CLI11 passes on
  // changes only from a transform. The lower limit of 1 rules out a step of zero.
  app.add_option("--every", options.every, "With --frames: write every N-th frame")
      ->type_name("N")
      ->transform(whole_number(1, kMaxEvery));
  // This default must be a name parse_study_view accepts, since its result is dereferenced after
  // the parse without a test.
  std::string view = "screen";
  app.add_option("--view", view,
                 "With --frames: what the pictures show: the screen, a work buffer (BufferA, B, "
                 "C) through the current palette, or the distortion map's offsets as colours "
                 "(hue: direction, brightness: length); hashes, sound and video keep the screen")
      ->type_name(std::string(study_view_choices()))
      ->check(CLI::Validator(
          [](const std::string& text) {
            return parse_study_view(text) ? std::string() : "not a view: " + text;
          },
          "", "view"));
  app.add_option("--hashes", options.hashes_file,
                 "Write one line per presented frame: number and XXH3-64 hash of its pixels and "
                 "palette (- for standard output)")
      ->type_name("FILE")
      ->check(file_name())
      ->needs(headless);
  // Looked up by name, which throws if the flag is not registered yet, so this has to follow the
  // --no-sound flag.
  auto* no_sound = app.get_option("--no-sound");
  app.add_option("--wav", options.wav_file,
                 "Capture the audio as 16-bit stereo 44100 Hz WAV (- for standard output)")
      ->type_name("FILE")
      ->check(file_name())
      ->needs(headless)
      ->excludes(no_sound);
  app.add_option("--record", options.record_file,
                 "Record the show as a video with its sound (- for Matroska on standard output): "
                 ".mkv (lossless FFV1 and FLAC), .mp4 "
                 "(H.264 and AAC) or .webm (VP9 and Opus); .gif or .apng: a clip, pictures "
                 "without sound")
      ->type_name("FILE")
      ->check(file_name())
      ->needs(headless)
      ->excludes(no_sound);
  // Empty stands for not given: the validator refuses empty text, so after the parse a non-empty
  // string means the user chose a scale, and otherwise the default in Options stays.
  std::string record_scale;
  app.add_option("--record-scale", record_scale,
                 "With --record: each frame pixel as N x N picture pixels (1: 320 x 200 with a "
                 "5:6 sample aspect), or AxB; default 5x6 (1600 x 1200, square pixels)")
      ->type_name("N|AxB")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return parse_record_scale(text) ? std::string()
                                            : std::string("not a scale from 1 to ") +
                                                  std::to_string(kMaxRecordScale) + ": " + text;
          },
          "", "scale"));
  std::string record_look;
  app.add_option("--record-look", record_look,
                 "With --record: sharp (the default, square pixels), vga (as a VGA monitor "
                 "showed it, see --look) or auto (vga from 1000 picture pixels tall)")
      ->check(CLI::IsMember({"sharp", "vga", "auto"}));
  // With two values expected, the vector is either empty or holds WHERE and then FILE. The check
  // runs on each value, so it refuses an empty WHERE too, but the form of WHERE is examined only
  // after the parse.
  std::vector<std::string> still;
  app.add_option("--still", still,
                 "Write the picture at WHERE (a scene or a show time, as for --start) as a PNG "
                 "at the recording's size and look (--record-scale; default 1600 x 1200)")
      ->type_name("WHERE FILE")
      ->expected(2)
      ->check(file_name())
      ->needs(headless);
  std::string record_quality;
  app.add_option("--record-quality", record_quality,
                 "With --record: fast, good (the default) or best; the lossy forms trade speed "
                 "for size; the .mkv stays exact, at fast as lossless H.264 (three times faster)")
      ->type_name("fast|good|best")
      ->check(CLI::IsMember({"fast", "good", "best"}));
  // Not tied to --headless, unlike the other summary and capture files above, because the window
  // writes this one as well.
  app.add_option("--json", options.json_file,
                 "Write the summary as JSON (- for standard output; the table then goes to "
                 "standard error). In the window: the scenes as they were played")
      ->type_name("FILE")
      ->check(file_name());
  // The full 64-bit range is let through; range_error deals with numbers too large to be given a
  // time.
  app.add_option("--escape-at", options.escape_at, "Hold Escape from this presented frame on")
      ->type_name("FRAME")
      ->transform(whole_number(0, UINT64_MAX));
  app.add_option("--max-seconds", options.max_seconds,
                 "Hold Escape once the show has run this many seconds")
      ->type_name("S")
      ->check(seconds_number(kMaxSeconds));
  // The typed texts are kept beside the parsed points because range_error quotes them back to the
  // user.
  std::string start_text;
  std::string until_text;
  // Runs the parser only for its error and drops the point; the text is parsed again after the
  // parse, once it is known to be good.
  const auto show_point = CLI::Validator(
      [](const std::string& text) {
        std::string error;
        return parse_show_point(text, error) ? std::string() : error;
      },
      "", "show point");
  app.add_option("--start", start_text,
                 "Start at WHERE: a scene (" + scene_names() +
                     "; circle_transition:2 is its second call) or a show time in seconds. "
                     "The show runs there unseen and silent first; frame numbers and times "
                     "count from the show's beginning")
      ->type_name("WHERE")
      ->check(show_point);
  app.add_option("--until", until_text,
                 "End the show at WHERE (the same forms), holding Escape as --max-seconds does; "
                 "captures end there")
      ->type_name("WHERE")
      ->check(show_point);
  app.add_flag("--loop", options.loop, "Play the show again and again until the window closes")
      ->excludes(headless);
  app.add_flag("--no-prompt", options.no_prompt,
               "Leave out the DOS prompt the window (or a --record video) shows before and "
               "after the show");
  app.add_option("--volume", options.volume,
                 "Loudness in percent; the show's own fades act under it (default 100)")
      ->type_name("PERCENT")
      ->transform(whole_number(0, 100));
  app.add_option("--separation", options.separation,
                 "Stereo separation in percent: 100 pans the channels hard left and right as "
                 "the module stores them, 0 is mono (default " +
                     std::to_string(kWindowSeparation) +
                     " in the window, easy on headphones; 100 headless)")
      ->type_name("PERCENT")
      ->transform(whole_number(0, 100));
  app.add_option("--export-module", options.export_module,
                 "Write the music as a standard four-channel module file and exit")
      ->type_name("FILE")
      ->check(file_name());
  app.add_option("--export-module-image", options.export_module_image,
                 "Write the stored module image bytes as embedded and exit")
      ->type_name("FILE")
      ->check(file_name());

  try {
    // Help and version arrive as exceptions too, so the handler covers both the requests that
    // succeed and real usage errors, and parse_end_status tells them apart.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return parse_end_status(app, e, out, err);
  }
  // The word check has already refused unknown words, so the last branch is reached only by
  // "auto", given or by default. Pacing below works the same way.
  options.scaler = scaler == "gpu"   ? Scaler::gpu
                   : scaler == "cpu" ? Scaler::cpu
                                     : Scaler::automatic;
  options.look = parse_look(look);
  options.pacing = pacing == "exact"   ? Pacing::exact
                   : pacing == "vsync" ? Pacing::vsync
                   : pacing == "blend" ? Pacing::blend
                                       : Pacing::automatic;
  if (!still.empty()) {
    std::string error;
    // This value had no show point validator, so its error is reported here, with the option's
    // name put in front by hand.
    options.still_point = parse_show_point(still[0], error);
    if (!options.still_point) {
      err << "--still: " << error << "\n";
      return kExitUsage;
    }
    options.still_file = still[1];
  }
  // CLI11's needs would demand all the options it names; this one is content with either --record
  // or --still, so the rule is checked by hand once both files are known.
  if (!record_scale.empty()) {
    if (options.record_file.empty() && options.still_file.empty()) {
      err << "--record-scale requires --record or --still\n";
      return kExitUsage;
    }
    // The dereference relies on the validator having accepted the same text. The scale 5x6 gives
    // 320 x 5 = 1600 by 200 x 6 = 1200 pixels.
    const auto scale = *parse_record_scale(record_scale);
    options.record_scale_x = scale.first;
    options.record_scale_y = scale.second;
  }
  if (!record_look.empty()) {
    if (options.record_file.empty() && options.still_file.empty()) {
      err << "--record-look requires --record or --still\n";
      return kExitUsage;
    }
    options.record_look = parse_look(record_look);
  }
  // Unlike scale and look, quality has no meaning for a still, so --still does not satisfy it.
  if (!record_quality.empty()) {
    if (options.record_file.empty()) {
      err << "--record-quality requires --record\n";
      return kExitUsage;
    }
    options.record_quality = record_quality == "fast"   ? RecordQuality::fast
                             : record_quality == "best" ? RecordQuality::best
                                                        : RecordQuality::good;
  }
  // Asks the parser whether the option appeared, because its field or default holds a usable value
  // either way. The same goes for --view below.
  if (app.count("--every") > 0 && options.frames_dir.empty()) {
    err << "--every requires --frames\n";
    return kExitUsage;
  }
  if (app.count("--view") > 0 && options.frames_dir.empty()) {
    err << "--view requires --frames\n";
    return kExitUsage;
  }
  options.view = *parse_study_view(view);
  // Each comparison adds 0 or 1, so the sum is the number of outputs sent to standard output. Two
  // would mix their bytes in one stream, so at most one is allowed.
  const int to_standard_output =
      (options.hashes_file == kStandardOutput) + (options.wav_file == kStandardOutput) +
      (options.json_file == kStandardOutput) + (options.record_file == kStandardOutput);
  if (to_standard_output > 1) {
    err << "only one of --hashes, --wav, --json and --record can write to standard output (-)\n";
    return kExitUsage;
  }
  std::string error;
  // The validator has accepted these texts, so the error string is not looked at again; an empty
  // text leaves the point unset.
  if (!start_text.empty()) options.start = parse_show_point(start_text, error);
  if (!until_text.empty()) options.until = parse_show_point(until_text, error);
  // Has to come after both points are set, and it also reads the sound, --max-seconds and
  // --escape-at settings. An empty text means the range is fine.
  if (const std::string range = range_error(options, start_text, until_text); !range.empty()) {
    err << range << "\n";
    return kExitUsage;
  }
  // Has to come after still_file is filled in above, or a still that shares its path with another
  // output would go unnoticed.
  if (const std::string clash = output_clash(named_outputs(options)); !clash.empty()) {
    err << clash << "\n";
    return kExitUsage;
  }
  return std::nullopt;
}

// Names the same four outputs that parse_options counts; an output added to one list belongs in
// the other too.
bool writes_to_standard_output(const Options& options) {
  return options.hashes_file == kStandardOutput || options.wav_file == kStandardOutput ||
         options.json_file == kStandardOutput || options.record_file == kStandardOutput;
}

}  // namespace glimbor::host
