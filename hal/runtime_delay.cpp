/*
 * Hands a wait in milliseconds on to the shared machine object.
 */
#include "hal/hal.h"

namespace glimbor {

void delay_ms(std::uint16_t ms) {
  machine().delay_ms(ms);
}

}  // namespace glimbor
