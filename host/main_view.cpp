// glimbor-view: a model or Animator image viewer over the show's own library.
#include <iostream>

#include "host/common/atomic_output.h"
#include "host/common/standard_streams.h"
#include "host/viewer/viewer.h"

int main(int argc, char** argv) {
  using namespace glimbor::host;
  open_missing_standard_streams();
  remove_temporary_files_on_fatal_signals();
  ViewOptions options;
  if (const auto status = parse_view_options(argc, argv, options, std::cout, std::cerr)) {
    return *status;
  }
  return options.png.empty() ? run_view_window(options) : run_view_png(options);
}
