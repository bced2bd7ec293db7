// The frame counter kept at interrupt time.
#include "hal/hal.h"

namespace glimbor {

std::atomic<std::uint32_t> RetraceCounter{0};

void retrace_callback() {
  RetraceCounter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace glimbor
