// What the scenes work with and where they stand, for a host that shows it.
#include <cstring>

#include "scenes/scenes.h"

namespace glimbor {

WorkAreasUsed work_areas_used(const char* scene) {
  struct Entry {
    const char* name;
    WorkAreasUsed used;
  };
  // The opening keeps its picture in BufferC for the cube; the cube's closing frames run the
  // feedback; the credits draw into BufferA alone.
  static constexpr Entry kEntries[] = {
      {"opening", {true, true, true, true}},
      {"cube", {true, true, true, true}},
      {"credits", {true, false, false, false}},
      {"haired_font", {true, true, false, false}},
      {"circle_transition", {true, true, false, true}},
      {"title_fire", {true, true, false, true}},
  };
  for (const Entry& e : kEntries) {
    if (scene != nullptr && std::strcmp(e.name, scene) == 0) return e.used;
  }
  return {};
}

SceneCounters& scene_counters() {
  static SceneCounters counters;
  return counters;
}

}  // namespace glimbor
