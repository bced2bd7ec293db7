// glimbor in a web page: the page calls glimbor_web_run once the user has started the show.
#include <emscripten/emscripten.h>

#include <string>

#include "host/web/web.h"

extern "C" EMSCRIPTEN_KEEPALIVE int glimbor_web_run(const char* start, const char* pacing) {
  return glimbor::web::run_page(start, pacing);
}

// The scene list the page offers: the points of the sequence's steps, space-separated.
extern "C" EMSCRIPTEN_KEEPALIVE const char* glimbor_web_scene_points() {
  static const std::string points = glimbor::web::scene_points();
  return points.c_str();
}
