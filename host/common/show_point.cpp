/*
 * Translates between the text of a show point, the steps of the scene sequence and show time. A
 * scene may be called more than once, so a step is found by counting the calls of its name:
 * parse_show_point and step_name count from the start, step_started goes on from the step before.
 * The first-frame tables then turn a step into a time, which differs with the device because the
 * tempo does.
 */
#include "host/common/show_point.h"

#include <array>
#include <cctype>
#include <cstring>

#include "host/common/decimal_text.h"
#include "show/show.h"

namespace glimbor::host {

namespace {
constexpr double kNanosPerSecond = 1e9;
constexpr double kLongestShowTime = 1e7;  // seconds: far beyond any show, well inside Nanos

// The first frame of each scene call of a whole run; the scenes follow the music, whose tempo
// the silent device changes. A test compares them with a run's summary.
constexpr std::array<std::uint64_t, kSceneSteps> kFirstFramesCapture{0,     1649,  4651, 8613,
                                                                     10860, 10920, 13668};
constexpr std::array<std::uint64_t, kSceneSteps> kFirstFramesSilent{0,    1650, 2652, 3974,
                                                                    5609, 5669, 8229};
}  // namespace

std::uint64_t step_first_frame(std::size_t step, bool silent_device) {
  // at() throws for a step outside the sequence instead of reading past the table. Step 2 gives
  // 2652 on the silent device and 4651 otherwise.
  return (silent_device ? kFirstFramesSilent : kFirstFramesCapture).at(step);
}

pc::Nanos point_time(const ShowPoint& p, bool silent_device) {
  return p.step
             ? pc::retrace_end(static_cast<std::int64_t>(step_first_frame(*p.step, silent_device)))
             : p.time;
}

std::string scene_names() {
  std::string names;
  for (const SceneStep& s : scene_sequence()) {
    if (names.find(s.name) != std::string::npos) continue;
    if (!names.empty()) names += ", ";
    names += s.name;
  }
  return names;
}

// Counts the calls of this name up to and including the step, which must lie within the sequence.
// The first call gets the bare name, which parses as occurrence 1; the second gets \":2\".
std::string step_name(std::size_t step) {
  const auto& steps = scene_sequence();
  int occurrence = 0;
  for (std::size_t i = 0; i <= step; ++i) {
    if (std::strcmp(steps[i].name, steps[step].name) == 0) ++occurrence;
  }
  std::string name = steps[step].name;
  return occurrence > 1 ? name + ":" + std::to_string(occurrence) : name;
}

std::optional<ShowPoint> parse_show_point(const std::string& text, std::string& error) {
  if (is_negative_number(text)) {
    error = "a show time cannot be negative: " + text;
    return std::nullopt;
  }
  // A leading digit or point settles that the text is a time, so a malformed number is reported as
  // such and never looked up as a scene.
  if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) {
    const std::optional<double> seconds = parse_decimal_number(text);
    // The limit is checked before the conversion to whole nanoseconds, so the cast stays in range;
    // 12.5 becomes 12500000000.
    if (!seconds || *seconds > kLongestShowTime) {
      error = "not a show time in seconds: " + text;
      return std::nullopt;
    }
    ShowPoint p;
    p.time = static_cast<pc::Nanos>(*seconds * kNanosPerSecond);
    return p;
  }
  const std::size_t colon = text.find(':');
  // Without a colon the position is npos, and substr then takes the whole text.
  const std::string name = text.substr(0, colon);
  int occurrence = 1;
  if (colon != std::string::npos) {
    const std::string count = text.substr(colon + 1);
    if (count.size() != 1 || count[0] < '1' || count[0] > '9') {
      error = "not a scene call: " + text;
      return std::nullopt;
    }
    occurrence = count[0] - '0';
  }
  const auto& steps = scene_sequence();
  int seen = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // seen rises only when the name matches, so after the loop it holds the number of calls, which
    // picks the error message.
    if (name == steps[i].name && ++seen == occurrence) {
      ShowPoint p;
      p.step = i;
      return p;
    }
  }
  if (seen > 0) {
    error =
        "the show calls " + name + (seen == 1 ? " once" : " " + std::to_string(seen) + " times");
  } else {
    error = "no scene called " + name + " (scenes: " + scene_names() + "; or seconds of show time)";
  }
  return std::nullopt;
}

std::optional<std::size_t> step_started(const char* name, std::optional<std::size_t> before) {
  const auto& steps = scene_sequence();
  // Starting after the previous step gives a repeated scene its next call and not its first again.
  for (std::size_t i = before ? *before + 1 : 0; i < steps.size(); ++i) {
    if (std::strcmp(steps[i].name, name) == 0) return i;
  }
  return std::nullopt;
}

}  // namespace glimbor::host
