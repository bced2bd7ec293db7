// The inside of pc::Machine, shared by the files that implement it (ports, BIOS, DOS, clock).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

#include "pc/dac.h"
#include "pc/event_queue.h"
#include "pc/pc.h"

namespace glimbor::pc {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextScreenBytes = kTextColumns * kTextRows * 2;
inline constexpr int kGraphicsTextColumns = 40;  // 8-pixel character cells in 320 x 200
inline constexpr int kVideoPages = 8;
inline constexpr int kFramePixels = 320 * 200;
inline constexpr std::uint8_t kAttributeDisplayEnabled = 0x20;
inline constexpr std::uint8_t kAttributeBorderRegister = 0x11;

struct Machine::State {
  explicit State(TimeKind k);

  // The clock.
  TimeKind kind;
  Nanos machine_now = 0;  // in both kinds
  // Real time: machine_now keeps to a pace, which read anchor_now at the steady moment anchor
  // and runs rate_ppm parts per million faster than the steady clock since (an anchor in the
  // future: it stands still until then).
  std::chrono::steady_clock::time_point anchor;
  Nanos anchor_now = 0;
  std::int32_t rate_ppm = 0;
  bool paused = false;  // real time: the pace stands at paused_now
  Nanos paused_now = 0;
  std::uint64_t fell_behind = 0;  // real time: how often the machine gave up keeping its time

  // Timer interrupts due, in the order they run: by time, then by registration.
  EventQueue events;
  int next_event_id = 1;
  bool interrupts = true;
  int handler_depth = 0;          // > 0 while an event handler or the display callback runs
  std::int64_t next_scanout = 0;  // the field scanned out next
  std::uint64_t presented = 0;
  std::function<void(const Frame&)> display;
  std::function<void(Nanos)> sleep;  // empty: the thread sleeps

  // Memory and devices.
  // At a 4 KiB boundary: the work areas place their buffers at distinct offsets from it, so that
  // frame copies to and from the screen never alias in the cache.
  alignas(4096) Segment video{};
  Segment text{};
  Dac dac;
  std::uint8_t keyboard_latch = 0;
  bool attribute_data_next = false;  // the attribute controller's address/data flip-flop
  std::uint8_t attribute_address = kAttributeDisplayEnabled;
  std::array<std::uint8_t, 32> attribute{};
  std::uint8_t pit_command = 0x36;
  bool pit_high_next = false;
  std::uint8_t pit_low = 0;
  std::uint16_t pit_divisor = 0;  // 0 stands for 65536, as the chip counts it
  bool status_read_before = false;
  std::int64_t status_edges_reported = 0;  // edges the status reads have shown so far

  // BIOS and DOS.
  std::uint8_t mode = kModeText80x25;
  std::array<std::array<std::uint8_t, 2>, kVideoPages> cursors{};  // per page: row, column
  std::uint32_t bells = 0;
  std::deque<std::uint8_t> dos_keys;
};

// Clock operations (clock.cpp). They run due events, which may call back into the machine.
Nanos clock_now(const Machine::State& s);
// Real time: where the steady clock has brought the machine's time by now (the machine a little
// behind it while it works between waits, a little ahead in a loop of port accesses). Virtual
// time: clock_now.
Nanos clock_paced_now(const Machine::State& s);
void clock_wait_until(Machine::State& s, Nanos t);
// The cost of one port access: the clock moves on by kPortAccessCost.
void clock_port_access(Machine::State& s);
// Runs what has fallen due without moving the clock (after interrupts are enabled again).
void clock_run_due(Machine::State& s);
// Virtual to real time, continuing from the time reached (no effect in real time).
void clock_switch_to_real(Machine::State& s);
// Real time only: the pace stands still from clock_pause to clock_resume.
void clock_pause(Machine::State& s);
void clock_resume(Machine::State& s);
// Real time only: the pace runs ppm parts per million faster than the steady clock from now.
void clock_set_rate(Machine::State& s, std::int32_t ppm);
// Real time only: the pace stands still for d from now (after any hold under way).
void clock_hold(Machine::State& s, Nanos d);
// Real time: the steady moment at which the pace reads t, at its present rate.
std::chrono::steady_clock::time_point clock_steady_at(const Machine::State& s, Nanos t);

// BIOS video (bios_video.cpp).
void bios_clear_for_mode(Machine::State& s);

}  // namespace glimbor::pc
