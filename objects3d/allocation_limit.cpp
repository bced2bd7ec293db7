/*
 * Grants requests from one shared count: a limit of 2 grants two, then refuses until
 * limit_object_allocations sets it again.
 */
#include "objects3d/allocation_limit.h"

#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

int AllocationsLeft = -1;  // negative: no limit

}  // namespace

void limit_object_allocations(int count) {
  AllocationsLeft = count;
}

bool object_allocation_allowed() {
  if (AllocationsLeft < 0) return true;
  if (AllocationsLeft == 0) return false;
  --AllocationsLeft;
  return true;
}

}  // namespace glimbor
