// read_object over a reader that is already open, so that a world reads all its objects through
// one reader instead of opening the file again for each.
#pragma once

#include <cstdint>

#include "objects3d/objects3d.h"

namespace glimbor {

// The object that starts at position; the reader's tokens start empty, as in a reader of its own.
bool read_object_with(ModelReader* reader, Object3D* obj, const char* name, std::int32_t position);

}  // namespace glimbor
