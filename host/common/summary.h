// The summary of a run: the scenes played with their frames, music points and times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimbor::host {

struct MusicPoint {
  std::uint16_t position = 0;
  std::uint16_t row = 0;
};

struct SceneRow {
  std::string name;
  std::uint64_t first_frame = 0;
  std::uint64_t last_frame = 0;
  MusicPoint start;
  MusicPoint end;
  double seconds = 0;
};

struct Summary {
  std::vector<SceneRow> scenes;
  std::uint64_t frames = 0;
  double show_seconds = 0;
  double wall_seconds = 0;
  double speed = 0;  // show seconds per wall second
};

std::string summary_json(const Summary& summary);
std::string summary_table(const Summary& summary);

// The music position and row heard now. It refreshes the kit's information record, which a
// scene may hold across its frame: call it between scenes (the scene observer) or in the window.
MusicPoint music_point_now();
// A scene's row from its start (presented: the frames presented so far) to its end.
SceneRow begin_scene_row(const char* name, std::uint64_t presented, MusicPoint music);
void end_scene_row(SceneRow& row, std::uint64_t presented, MusicPoint music, double seconds);

}  // namespace glimbor::host
