// Every heap request of the object model and the chains asks here first, so that a test can make
// the requests fail (limit_object_allocations in objects3d.h).
#pragma once

namespace glimbor {

bool object_allocation_allowed();

}  // namespace glimbor
