// The rate every host mixes and captures the music at.
#pragma once

#include <cstddef>

namespace glimbor::host {

inline constexpr int kAudioRate = 44100;

}  // namespace glimbor::host
