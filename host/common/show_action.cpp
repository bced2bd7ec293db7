// The users' actions on a running show: a scene on, a scene back, the start, pause, volume,
// seeks by time, frame steps, mute, the end.
#include "host/common/show_action.h"

namespace glimbor::host {

// Scene changes and the end go through the escape control, the rest through the host's controls.
// pause, seek_to and change_volume must be set, since calling an empty std::function throws;
// seek_by, step and toggle_mute are tested first.
void apply_action(ShowAction action, EscapeControl& escape, std::optional<std::size_t> step,
                  pc::Nanos since_start, const ShowControls& controls) {
  switch (action) {
    case ShowAction::pause:
      controls.pause();
      break;
    case ShowAction::next_scene:
      escape.tap();
      break;
    case ShowAction::back: {
      std::size_t to = step.value_or(0);
      // Early in a scene, back means the scene before; later it restarts the current one. In step
      // 3, 0.4 s after its start gives step 2, and 1.5 s gives step 3 again. Step 0, or no step
      // yet, gives 0.
      if (to > 0 && since_start < kBackToPrevious) --to;
      controls.seek_to(to);
      break;
    }
    case ShowAction::from_the_start:
      controls.seek_to(0);
      break;
    case ShowAction::louder:
      controls.change_volume(kVolumeStep);
      break;
    case ShowAction::quieter:
      controls.change_volume(-kVolumeStep);
      break;
    case ShowAction::seek_back:
    case ShowAction::seek_on:
    case ShowAction::seek_far_back:
    case ShowAction::seek_far_on: {
      const bool far = action == ShowAction::seek_far_back || action == ShowAction::seek_far_on;
      const bool back = action == ShowAction::seek_back || action == ShowAction::seek_far_back;
      const pc::Nanos by = far ? kSeekLong : kSeekShort;
      if (controls.seek_by) controls.seek_by(back ? -by : by);
      break;
    }
    case ShowAction::step_on:
    case ShowAction::step_back:
      if (controls.step) controls.step(action == ShowAction::step_on ? 1 : -1);
      break;
    case ShowAction::mute:
      if (controls.toggle_mute) controls.toggle_mute();
      break;
    case ShowAction::end_show:
      escape.hold();
      break;
    case ShowAction::none:
      break;
  }
}

}  // namespace glimbor::host
