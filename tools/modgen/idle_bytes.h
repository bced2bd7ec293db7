// Finds bytes of the score that change nothing in playback: an instrument byte that repeats
// the channel's instrument while its volume is still the default (or is set again on the same
// event), a volume set to the volume the channel already has, a slide of zero, a tone
// portamento that has already reached its note. Also a tone portamento that stops short of its
// note, which leaves the channel off the scale.
#pragma once

#include <string>
#include <vector>

#include "tools/modgen/score.h"

namespace glimbor::modgen {

// One message per idle byte group, "pattern P row R channel C: ...". Each pattern is judged on
// its own: it may be entered from several others, so nothing is assumed at its start.
std::vector<std::string> idle_bytes(const Song& song);

}  // namespace glimbor::modgen
