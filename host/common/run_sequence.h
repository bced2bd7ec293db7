// The sequencing of one run of the show in a host that seeks (the window, the page): unseen in
// virtual time up to its start point, then live, in real time with its sound; a seek ends it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "host/common/escape_control.h"
#include "host/common/show_point.h"
#include "pc/pc.h"

namespace glimbor::host {

class RunSequence {
 public:
  // The host's own parts of going live; any may be empty.
  struct Hooks {
    std::function<void()> before_live;  // before the sound and the clock go over
    std::function<void()> silent;       // the output device did not answer: the show is silent
    // The clock runs in real time; step is the current one (none before the first scene).
    std::function<void(std::optional<std::size_t> step)> went_live;
  };

  // With hold, the run stops at its start point instead of going live: from there on it has
  // arrived, the host shows its frames paused (still in virtual time, frame by frame) and calls
  // go_live to play on.
  RunSequence(pc::Machine& machine, EscapeControl& escape, std::optional<ShowPoint> start,
              Hooks hooks, bool hold = false);

  // Hands the sound over to the output and switches the clock to real time.
  void go_live();
  // The rest of this run ends unseen and unheard, through held Escape; the next starts at to.
  void seek_to(const ShowPoint& to);
  // A scene of the sequence has started: its step, its start, and going live at the start point.
  void scene_started(const char* name);
  // A frame while not live: true when it is the start point (or comes after it, once
  // arrived), once the run has gone live or arrived.
  bool reached(const pc::Frame& frame);
  bool arrived() const { return arrived_; }

  bool live() const { return live_; }
  bool aborting() const { return aborting_; }
  // Where the next run starts, after a seek.
  const std::optional<ShowPoint>& seek_point() const { return seek_point_; }
  std::optional<std::size_t> step() const { return step_; }
  pc::Nanos scene_start() const { return scene_start_; }
  pc::Nanos live_from() const { return live_from_; }

 private:
  void arrive();

  pc::Machine& machine_;
  EscapeControl& escape_;
  std::optional<ShowPoint> start_;
  Hooks hooks_;
  bool hold_ = false;
  bool arrived_ = false;
  bool live_ = false;
  bool aborting_ = false;
  std::optional<ShowPoint> seek_point_;
  std::optional<std::size_t> step_;
  pc::Nanos scene_start_ = 0;
  pc::Nanos live_from_ = 0;
};

}  // namespace glimbor::host
