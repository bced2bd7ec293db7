// What a user's key or control asks of a running show (Escape aside, which the escape control
// judges), and what each does, the same in every host that plays the show live.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "host/common/escape_control.h"
#include "pc/pc.h"

namespace glimbor::host {

enum class ShowAction {
  none,
  pause,
  next_scene,
  back,
  from_the_start,
  louder,
  quieter,
  seek_back,      // a few seconds back, as video players do
  seek_on,        // ... on
  seek_far_back,  // a minute back
  seek_far_on,    // ... on
  step_on,        // paused: the next frame
  step_back,      // paused: the frame before (the show runs again to it)
  mute,           // silent and back, the volume kept
  end_show        // as held Escape
};

// The volume keys move the listener's volume by this much, percent.
inline constexpr int kVolumeStep = 10;
// Back within this much show time of a scene's start goes to the scene before.
inline constexpr pc::Nanos kBackToPrevious = 1'000'000'000;
// The seeks by time.
inline constexpr pc::Nanos kSeekShort = 5'000'000'000;
inline constexpr pc::Nanos kSeekLong = 60'000'000'000;

// What the actions do in a host's run of the show.
struct ShowControls {
  std::function<void()> pause;                    // stops until the user goes on
  std::function<void(std::size_t step)> seek_to;  // ends the run; the next starts at the step
  std::function<void(int delta)> change_volume;   // percent
  // Hosts that seek by time and step frames; empty: those actions do nothing.
  std::function<void(pc::Nanos delta)> seek_by = {};  // show time from the frame shown
  std::function<void(int frames)> step = {};          // frames from the frame shown
  std::function<void()> toggle_mute = {};
};

// Carries out action in the run whose current sequence step is step (none before the first
// scene), which started since_start ago in show time.
void apply_action(ShowAction action, EscapeControl& escape, std::optional<std::size_t> step,
                  pc::Nanos since_start, const ShowControls& controls);

}  // namespace glimbor::host
