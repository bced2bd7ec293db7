/*
 * Takes a run from unseen virtual time to live play. scene_started tests a start point that is a
 * step, reached one that is a time; either leads to arrive, which goes live unless the run is
 * held. seek_to notes the next start and ends this run through held Escape, with the output
 * paused.
 */
#include "host/common/run_sequence.h"

#include <utility>

#include "kit/kit.h"

namespace glimbor::host {

RunSequence::RunSequence(pc::Machine& machine, EscapeControl& escape,
                         std::optional<ShowPoint> start, Hooks hooks, bool hold)
    : machine_(machine),
      escape_(escape),
      start_(std::move(start)),
      hooks_(std::move(hooks)),
      hold_(hold) {}

void RunSequence::go_live() {
  if (hooks_.before_live) hooks_.before_live();
  // The silent hook is called only when the capture device was active and the hand-over ended on
  // the silent one.
  if (kit::active_device() == kit::DeviceKind::capture &&
      kit::hand_over_to_output() == kit::DeviceKind::silent && hooks_.silent) {
    hooks_.silent();
  }
  machine_.switch_to_real_time();
  live_ = true;
  live_from_ = machine_.now();
  if (hooks_.went_live) hooks_.went_live(step_);
}

void RunSequence::seek_to(const ShowPoint& to) {
  seek_point_ = to;
  aborting_ = true;
  escape_.hold();
  kit::pause_output(true);
}

void RunSequence::scene_started(const char* name) {
  step_ = step_started(name, step_);
  scene_start_ = machine_.now();
  if (!live_ && !arrived_ && start_ && step_ && starts_step(*start_, *step_)) arrive();
}

bool RunSequence::reached(const pc::Frame& frame) {
  if (arrived_) return true;
  if (!start_ || !reached_at_frame(*start_, frame)) return false;
  arrive();
  return true;
}

void RunSequence::arrive() {
  arrived_ = true;
  if (!hold_) go_live();
}

}  // namespace glimbor::host
