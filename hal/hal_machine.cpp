// The machine the hardware access layer talks to.
#include <cstdio>
#include <cstdlib>

#include "hal/hal.h"

namespace glimbor {

namespace {

pc::Machine* installed = nullptr;

}  // namespace

FrameBuffer* ScreenPointer = nullptr;

void install_machine(pc::Machine* m) {
  installed = m;
  ScreenPointer = m != nullptr ? &m->video() : nullptr;
}

pc::Machine& machine() {
  if (installed == nullptr) {
    std::fputs("glimbor: no machine installed\n", stderr);
    std::abort();
  }
  return *installed;
}

}  // namespace glimbor
