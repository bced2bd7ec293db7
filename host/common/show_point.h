// A point in the show named on the command line (--start, --until): the start of one of the
// driver's scene calls, or a show time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/pc.h"

namespace glimbor::host {

struct ShowPoint {
  std::optional<std::size_t> step;  // index into the scene sequence; none: a show time
  pc::Nanos time = 0;               // the show time, when step is none
};

// "cube", "circle_transition" (the first of its calls), "circle_transition:2" (the second),
// or seconds of show time ("155", "12.5"). None, with the reason in error, for anything else.
std::optional<ShowPoint> parse_show_point(const std::string& text, std::string& error);
// The first frame of a scene call in a whole run, on the capture or output device or on the
// silent device.
std::uint64_t step_first_frame(std::size_t step, bool silent_device);
// The show time of a point: a scene call's first frame, or the time itself.
pc::Nanos point_time(const ShowPoint& p, bool silent_device);

// The scene names the show's sequence knows, for messages: "opening, cube, ...".
std::string scene_names();
// A step of the sequence as parse_show_point reads it back: "cube", "circle_transition:2".
std::string step_name(std::size_t step);

// The sequence step a starting scene stands at: the first step after the one before (none at
// the show's start) that calls the scene of that name.
std::optional<std::size_t> step_started(const char* name, std::optional<std::size_t> before);

// The point is the start of this step, or a time the frame has reached.
inline bool starts_step(const ShowPoint& p, std::size_t step) {
  return p.step == step;
}
inline bool reached_at_frame(const ShowPoint& p, const pc::Frame& frame) {
  return !p.step && frame.time >= p.time;
}
// The point is the start of the step after this one: Escape goes down as this step returns, so
// the driver skips the rest.
inline bool follows_step(const ShowPoint& p, std::size_t step) {
  return p.step == step + 1;
}

}  // namespace glimbor::host
