// Keeps a live show's clock with its sound output's: the music is heard as far behind its
// moment on the clock as the pictures are seen, so that each change of picture comes in the
// frame nearest its note, as in a virtual run, and stays there however the sound card's clock
// runs against the machine's.
#pragma once

#include "pc/pc.h"

namespace glimbor::host {

// Once a field: holds the clock while the sound is well behind (its start, a seek's, a sound
// server that took its time), otherwise runs it a little slower or faster until the two meet.
// picture_delay: from a field's start to its picture on the display.
void keep_clock_with_sound(pc::Machine& machine, pc::Nanos picture_delay);

}  // namespace glimbor::host
