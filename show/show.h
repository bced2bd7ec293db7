// The show driver: run_show and the scene sequence it plays.
#pragma once

#include <array>
#include <cstddef>
#include <functional>

namespace glimbor {

int run_show();
// Called by run_show just before each scene it runs starts and just after it returns; name is
// the entry point's name without its "scene_" prefix.
using SceneObserver = std::function<void(const char* name, bool started)>;
void set_scene_observer(SceneObserver observer);
// The scenes after start-up in the order run_show calls them (the circle transition twice); all
// but the first are skipped while Escape is down. Test hook: a test may replace entries (and
// put them back) to record the calls.
struct SceneStep {
  const char* name;  // without the "scene_" prefix
  void (*run)();
};
inline constexpr std::size_t kSceneSteps = 7;
std::array<SceneStep, kSceneSteps>& scene_sequence();

}  // namespace glimbor
