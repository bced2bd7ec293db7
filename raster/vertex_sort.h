// The fillers' vertex sort: three conditional exchanges on strict comparisons, so vertices on
// the same row keep their argument order.
#pragma once

#include <utility>

namespace glimbor {

template <typename Vertex>
void sort_by_row(Vertex& top, Vertex& middle, Vertex& bottom) {
  if (top.y > middle.y) std::swap(top, middle);
  if (middle.y > bottom.y) std::swap(middle, bottom);
  if (top.y > middle.y) std::swap(top, middle);
}

}  // namespace glimbor
