// Inside the show driver: the scene sequence with its Escape checks.
#pragma once

#include "show/show.h"

namespace glimbor {

void run_scene_sequence();

}  // namespace glimbor
