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

}  // namespace glimbor::host
