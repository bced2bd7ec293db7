// DOS services (interrupt 0x21): character input without echo, process exit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pc/machine_state.h"

namespace glimbor::pc {

std::uint8_t Machine::dos_read_char() {
  State& s = *s_;
  const Nanos give_up = clock_now(s) + kDosReadTimeout;
  // Keys arrive from the host between refreshes, so the wait goes a refresh at a time. An
  // interrupt handler cannot wait at all.
  while (s.dos_keys.empty()) {
    const Nanos t = clock_now(s);
    if (t >= give_up || s.handler_depth > 0) return kCarriageReturn;
    clock_wait_until(s, std::min(give_up, next_retrace_start(t)));
  }
  const std::uint8_t ch = s.dos_keys.front();
  s.dos_keys.pop_front();
  return ch;
}

void Machine::dos_exit(std::uint8_t code) {
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace glimbor::pc
