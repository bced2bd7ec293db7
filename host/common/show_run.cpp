// A run's machine and runtime, as at process start.
#include "host/common/show_run.h"

#include "hal/hal.h"

namespace glimbor::host {

void begin_run(pc::Machine& machine) {
  install_machine(&machine);
  restore_show_module_image();
  reset_runtime_rand();
  RetraceCounter = 0;
}

}  // namespace glimbor::host
