// The command line of glimbor-view.
#include <CLI/CLI.hpp>
#include <ostream>

#include "host/common/option_checks.h"
#include "host/common/options.h"
#include "host/common/output_clash.h"
#include "host/viewer/view_input.h"
#include "host/viewer/viewer.h"

namespace glimbor::host {

namespace {
// Upper limit for --frames; each of these frames is fully rendered before the picture is written.
constexpr std::uint64_t kMaxFrames = 100'000;
}  // namespace

// Returns no value when the program should go on with the filled options, otherwise the exit
// status to end with. The options' values on entry serve as the defaults, and capture_default_str
// puts them in the help text, so they must be set before this call.
std::optional<int> parse_view_options(int argc, const char* const* argv, ViewOptions& options,
                                      std::ostream& out, std::ostream& err) {
  CLI::App app{
      "glimbor-view: shows a 3D Studio ASC text model (every object, turning) or an Autodesk "
      "Animator image (.cel/.pic) with its palette.\nKeys: 0-4 render mode (0 wireframe, 1 flat "
      "by area, 2 Gouraud by depth, 3 textured, 4 one colour), arrows and A/Z steer the turn, "
      "W reverses the faces' winding, space pauses, Escape or Q quits; F11 or Alt+Enter: "
      "fullscreen; F12: screenshot.",
      "glimbor-view"};
  app.add_option("file", options.file, "Model (.asc) or image (.cel, .pic) file")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& path) {
            // CLI11 takes an empty string from a validator as acceptance and any other text as the
            // error to report.
            std::string why;
            return is_regular_file(path, why) ? std::string() : path + ": " + why;
          },
          "FILE", "regular file"));
  // The option is kept in a variable because --raw and --frames require it and --fullscreen
  // excludes it.
  auto* png = app.add_option("--png", options.png,
                             "Write one frame as PNG without opening a window, and exit")
                  ->type_name("OUT")
                  ->check(file_name());
  app.add_flag("--raw", options.raw, "With --png: write 320x200 pixels instead of 4:3")->needs(png);
  app.add_option("--mode", options.mode, "Render mode of the objects")
      ->transform(whole_number(0, 4))
      ->capture_default_str();
  app.add_option("--frames", options.frames, "With --png: frames turned before the picture")
      ->transform(whole_number(0, kMaxFrames))
      ->needs(png)
      ->capture_default_str();
  app.add_flag("--fullscreen", options.fullscreen, "Start the window in fullscreen")->excludes(png);
  app.add_flag("--file-winding", options.file_winding,
               "Keep each face's winding as the reader gives it (exported models then show their "
               "far side); by default it is reversed");
  try {
    // CLI11 throws for a help request as well as for a wrong argument, so this path is not only
    // for errors.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return parse_end_status(app, e, out, err);
  }
  // This has to wait until both names are parsed. Without it the PNG could replace the very model
  // being shown; standard output is left out because it is not a file name to compare.
  if (!options.png.empty() && options.png != kStandardOutput &&
      same_file(options.png, options.file)) {
    err << "--png " << options.png << " names the file to show, " << options.file << "\n";
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace glimbor::host
