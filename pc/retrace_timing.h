// Where a moment falls in the refresh cycle. The edges of the retrace signal are numbered from
// power-on: edge 2k is the start of refresh k's retrace, edge 2k + 1 its end.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace glimbor::pc {

// The last refresh whose retrace started at or before t (t >= 0).
std::int64_t refresh_at(Nanos t);
// Number of retrace edges at or before t (t >= 0); at least 1, since refresh 0 starts at 0.
std::int64_t edges_through(Nanos t);
Nanos edge_time(std::int64_t edge);
// Bit 3 of the input status register just after the given edge.
inline bool in_retrace_after(std::int64_t edge) {
  return edge % 2 == 0;
}

}  // namespace glimbor::pc
