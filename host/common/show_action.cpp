// The users' actions on a running show: a scene on, a scene back, the start, pause, volume.
#include "host/common/show_action.h"

namespace glimbor::host {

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
    case ShowAction::none:
      break;
  }
}

}  // namespace glimbor::host
