// glimbor in a web page: the page calls glimbor_web_run once the user has started the show.
#include <emscripten/emscripten.h>

#include "host/web/web.h"

extern "C" EMSCRIPTEN_KEEPALIVE int glimbor_web_run(const char* start) {
  return glimbor::web::run_page(start);
}
