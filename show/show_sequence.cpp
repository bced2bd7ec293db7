// The scene sequence and the observer that watches it.
#include <utility>

#include "hal/hal.h"
#include "scenes/scenes.h"
#include "show/show_sequence.h"

namespace glimbor {

namespace {

SceneObserver observer;

void run_scene(const SceneStep& step) {
  if (observer) observer(step.name, true);
  step.run();
  if (observer) observer(step.name, false);
}

}  // namespace

std::array<SceneStep, kSceneSteps>& scene_sequence() {
  static std::array<SceneStep, kSceneSteps> steps = {{
      {"opening", scene_opening},
      {"cube", scene_cube},
      {"credits", scene_credits},
      {"haired_font", scene_haired_font},
      {"circle_transition", scene_circle_transition},
      {"title_fire", scene_title_fire},
      {"circle_transition", scene_circle_transition},
  }};
  return steps;
}

void set_scene_observer(SceneObserver o) {
  observer = std::move(o);
}

void run_scene_sequence() {
  const auto& steps = scene_sequence();
  run_scene(steps[0]);  // the opening runs whatever the keyboard says
  for (std::size_t i = 1; i < steps.size(); ++i) {
    // Each check reads the port anew: Escape's press code skips this scene only.
    if (read_port(pc::kPortKeyboardData) != pc::kScanEscape) run_scene(steps[i]);
  }
}

}  // namespace glimbor
