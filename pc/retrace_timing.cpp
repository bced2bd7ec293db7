/*
 * Converts between machine time and numbered retrace edges, estimating the refresh by one division
 * and then correcting it against exact retrace starts.
 */
#include "pc/retrace_timing.h"

namespace glimbor::pc {

namespace {

constexpr Nanos kApproxRefreshNanos = retrace_start(1);

}  // namespace

std::int64_t refresh_at(Nanos t) {
  if (t < 0) return -1;
  std::int64_t k = t / kApproxRefreshNanos;  // within one of the answer, rounding aside
  while (retrace_start(k + 1) <= t) ++k;
  while (k > 0 && retrace_start(k) > t) --k;
  return k;
}

std::int64_t edges_through(Nanos t) {
  const std::int64_t k = refresh_at(t);
  // Edges 0 to 2k have passed: at t = 0 that gives 1, and from 63555 ns, the end of retrace 0, 2.
  return 2 * k + 1 + (t >= retrace_end(k) ? 1 : 0);
}

Nanos field_seen_from(Nanos t) {
  return retrace_end(refresh_at(t));
}

Nanos edge_time(std::int64_t edge) {
  return edge % 2 == 0 ? retrace_start(edge / 2) : retrace_end(edge / 2);
}

}  // namespace glimbor::pc
