// glimbor in a web page: the page calls glimbor_web_run once the user has started the show.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <span>
#include <string>

#include "host/common/monitor_look.h"
#include "host/common/monitor_look_shader.h"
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

// The monitor look's WebGL2 shaders, made from the window's source: the fragment shader
// (fragment != 0) or the vertex shader.
extern "C" EMSCRIPTEN_KEEPALIVE const char* glimbor_web_look_shader(int fragment) {
  static const std::string fragment_source =
      glimbor::host::monitor_look_fragment_shader("#version 300 es");
  static const std::string vertex_source =
      glimbor::host::monitor_look_vertex_shader("#version 300 es");
  return fragment != 0 ? fragment_source.c_str() : vertex_source.c_str();
}

// The look a picture of this height shows when look ("sharp", "vga", "auto") is asked for.
extern "C" EMSCRIPTEN_KEEPALIVE const char* glimbor_web_look_shown(const char* look, int height) {
  using namespace glimbor::host;
  return look_name(resolve_look(parse_look(look), height));
}

// The vga look of 320 x 200 RGBA pixels at width x height, computed on the processor as
// recordings are, into out (width * height RGBA pixels, row 0 at the top).
extern "C" EMSCRIPTEN_KEEPALIVE void glimbor_web_look_on_processor(const std::uint32_t* rgba,
                                                                   int width, int height,
                                                                   std::uint32_t* out) {
  using namespace glimbor::host;
  static MonitorLook look;
  // The canvas's bytes as little-endian words: red lowest.
  look.configure(width, height, {0, 8, 16, 0xFF000000});
  look.draw(std::span<const std::uint32_t, kFramePixels>(rgba, kFramePixels), out,
            static_cast<std::size_t>(width));
}
