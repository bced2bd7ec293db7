// glimbor in a web page: the page calls glimbor_web_run once the user has started the show.
#include <emscripten/emscripten.h>

#include <string>

#include "host/common/show_point.h"
#include "host/web/web.h"

extern "C" EMSCRIPTEN_KEEPALIVE int glimbor_web_run(const char* start, const char* pacing) {
  return glimbor::web::run_page(start, pacing);
}

// The scene list the page offers: the points of the sequence's steps, space-separated.
extern "C" EMSCRIPTEN_KEEPALIVE const char* glimbor_web_scene_points() {
  static const std::string points = glimbor::web::scene_points();
  return points.c_str();
}

// Why text names no point of the show (as --start reads it), or "" when it does.
extern "C" EMSCRIPTEN_KEEPALIVE const char* glimbor_web_point_error(const char* text) {
  static std::string error;
  error.clear();
  if (!glimbor::host::parse_show_point(text, error)) {
    if (error.empty()) error = "not a point of the show";
  } else {
    error.clear();
  }
  return error.c_str();
}

// The DOS prompt behind the start screen.
extern "C" EMSCRIPTEN_KEEPALIVE void glimbor_web_prompt() {
  glimbor::web::draw_prompt();
}
