// The summary of a headless run, as a table for people and as JSON.
#include <cinttypes>
#include <cstdio>

#include "host/common/summary.h"

#include "kit/kit.h"

namespace glimbor::host {

namespace {
// Quotes and escapes one JSON string. Bytes from 0x80 up pass unchanged, so UTF-8 stays UTF-8.
std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // The cast below matters where char is signed: without it, bytes from 0x80 up would be
      // negative and be escaped as control characters.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // An escape is six characters and the terminator, so 8 bytes hold it.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Cuts the text at 255 characters. summary_json therefore appends names outside it, whatever their
// length. The values must match the pattern's conversions, as for printf.
std::string format(const char* pattern, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

std::string json_point(const MusicPoint& p) {
  return format("{\"position\": %u, \"row\": %u}", static_cast<unsigned>(p.position),
                static_cast<unsigned>(p.row));
}
}  // namespace

std::string summary_json(const Summary& summary) {
  std::string out = "{\"scenes\": [";
  for (std::size_t i = 0; i < summary.scenes.size(); ++i) {
    const SceneRow& s = summary.scenes[i];
    if (i > 0) out += ", ";
    out += "{\"name\": " + json_string(s.name);
    out += format(", \"first_frame\": %" PRIu64 ", \"last_frame\": %" PRIu64, s.first_frame,
                  s.last_frame);
    out += ", \"start\": " + json_point(s.start) + ", \"end\": " + json_point(s.end);
    // The brace in this pattern closes the scene's object opened with its name.
    out += format(", \"seconds\": %.3f}", s.seconds);
  }
  out += format("], \"frames\": %" PRIu64
                ", \"show_seconds\": %.3f, \"wall_seconds\": %.3f, "
                "\"speed\": %.2f}\n",
                summary.frames, summary.show_seconds, summary.wall_seconds, summary.speed);
  return out;
}

std::string summary_table(const Summary& summary) {
  std::string out = "scene                 first    last   start     end  seconds\n";
  for (const SceneRow& s : summary.scenes) {
    // The position is right-aligned and the row left-aligned, so the colons line up: 3 and 5 print
    // as "   3:5 ".
    out += format("%-18s %8" PRIu64 " %7" PRIu64 " %4u:%-2u %4u:%-2u %8.3f\n", s.name.c_str(),
                  s.first_frame, s.last_frame, static_cast<unsigned>(s.start.position),
                  static_cast<unsigned>(s.start.row), static_cast<unsigned>(s.end.position),
                  static_cast<unsigned>(s.end.row), s.seconds);
  }
  out += format("frames %" PRIu64 ", show %.3f s, wall %.3f s, speed %.1fx real time\n",
                summary.frames, summary.show_seconds, summary.wall_seconds, summary.speed);
  return out;
}

MusicPoint music_point_now() {
  MusicInfo* info = nullptr;
  music_get_information(&info);
  // If the pointer is still null after the call, the point is 0:0.
  return info != nullptr ? MusicPoint{info->position, info->row} : MusicPoint{};
}

SceneRow begin_scene_row(const char* name, std::uint64_t presented, MusicPoint music) {
  SceneRow row;
  row.name = name;
  // Frames count from 0, so the number presented so far is the number of the scene's first frame.
  row.first_frame = presented;
  row.start = music;
  return row;
}

void end_scene_row(SceneRow& row, std::uint64_t presented, MusicPoint music, double seconds) {
  // With first_frame 100 and 150 presented, the last frame is 149. A scene that presented nothing
  // gets its first frame's number, which also keeps 0 - 1 from wrapping round.
  row.last_frame = presented > row.first_frame ? presented - 1 : row.first_frame;
  row.end = music;
  row.seconds = seconds;
}

}  // namespace glimbor::host
