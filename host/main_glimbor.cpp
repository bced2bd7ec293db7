// glimbor: the show in a window with sound, or headless in virtual time.
#include <iostream>

#include "host/common/atomic_output.h"
#include "host/common/options.h"
#include "host/common/standard_streams.h"
#include "host/headless/headless.h"
#include "host/window/window.h"

int main(int argc, char** argv) {
  using namespace glimbor::host;
  open_missing_standard_streams();
  remove_temporary_files_on_fatal_signals();
  Options options;
  if (const auto status = parse_options(argc, argv, options, std::cout, std::cerr)) return *status;
  if (!options.export_module.empty() || !options.export_module_image.empty()) {
    return export_module(options);
  }
  return options.headless ? run_headless(options) : run_window(options);
}
