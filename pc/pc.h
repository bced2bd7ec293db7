// The substitute PC: I/O ports, VGA (status, DAC, attribute controller), the interval timer,
// video memory at 0xA000 and colour text memory at 0xB800, BIOS video and DOS services, and the
// one clock that times them all (see docs/how-it-works.md, "One clock, two kinds of time").
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "kit/kit.h"

namespace glimbor::pc {

// A real-mode segment: 64 KiB addressed by 16-bit offsets, so nothing formed from a uint16_t
// offset can fall outside it.
using Segment = std::array<std::uint8_t, 65536>;

// Nanoseconds since power-on.
using Nanos = kit::Nanos;

// VGA mode 0x13 timing: 25.175 MHz dot clock, 800 dots x 449 lines per refresh (70.086 Hz).
inline constexpr std::int64_t kDotClockHz = 25'175'000;
inline constexpr std::int64_t kDotsPerRefresh = 800 * 449;
// Vertical retrace: 2 of the 449 lines.
inline constexpr std::int64_t kRetraceDots = 800 * 2;

// Dot count d as exact integer ns, rounded down; split so that it does not overflow for any
// dot count of a run (k * kDotsPerRefresh * 1e9 alone would overflow after about six minutes).
constexpr Nanos dots_to_nanos(std::int64_t d) {
  return d / kDotClockHz * 1'000'000'000 + d % kDotClockHz * 1'000'000'000 / kDotClockHz;
}

// Start of refresh k's vertical retrace (exact integer ns, rounded down).
constexpr Nanos retrace_start(std::int64_t k) {
  return dots_to_nanos(k * kDotsPerRefresh);
}
// End of refresh k's vertical retrace.
constexpr Nanos retrace_end(std::int64_t k) {
  return dots_to_nanos(k * kDotsPerRefresh + kRetraceDots);
}

// When what video memory holds at t (t >= 0) is first seen: the start of the field whose frame
// is taken at the next retrace start, that is the end of the latest retrace begun by t.
Nanos field_seen_from(Nanos t);

// Ports used by the show and the library.
inline constexpr std::uint16_t kPortKeyboardData = 0x60;
inline constexpr std::uint16_t kPortTimerChannel0 = 0x40;
inline constexpr std::uint16_t kPortTimerCommand = 0x43;
inline constexpr std::uint16_t kPortAttribute = 0x3C0;
inline constexpr std::uint16_t kPortDacReadIndex = 0x3C7;
inline constexpr std::uint16_t kPortDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kPortDacData = 0x3C9;
inline constexpr std::uint16_t kPortInputStatus = 0x3DA;
inline constexpr std::uint8_t kStatusRetrace = 0x08;

inline constexpr std::uint8_t kScanEscape = 0x01;
inline constexpr std::uint8_t kScanRelease = 0x80;

inline constexpr std::uint8_t kModeText80x25 = 0x03;
inline constexpr std::uint8_t kModeGraphics320x200 = 0x13;

// In both kinds time moves only at waits and by a fixed cost per port access.
enum class TimeKind {
  real,     // paced by the wall clock: a wait sleeps until the wall clock reaches its moment
  virtual_  // as fast as the machine runs, exactly reproducible
};

// Virtual time charged for one port access, so that a loop that polls without waiting ends: an
// ISA-bus I/O cycle takes about a microsecond.
inline constexpr Nanos kPortAccessCost = 1'000;
// How long DOS function 8 waits for a key before it answers a carriage return.
inline constexpr Nanos kDosReadTimeout = 10'000'000'000;
inline constexpr std::uint8_t kCarriageReturn = 13;

// One presented frame: the field the monitor draws after a vertical retrace, as video memory
// holds it by the time the field has been drawn.
struct Frame {
  // The refresh it belongs to: field 0 follows the retrace at power-on. Consecutive in virtual
  // time; in real time a late machine presents only the newest of several overdue fields.
  std::uint64_t number = 0;
  Nanos time = 0;                        // when the field starts to be seen: the end of its retrace
  const std::uint8_t* pixels = nullptr;  // 64000 palette indices, row-major 320 x 200
  const std::uint8_t* palette = nullptr;  // 256 x (r, g, b), 6-bit components
  const std::uint8_t* text = nullptr;     // 80 x 25 cells of (character, attribute) at 0xB800:0
  std::uint8_t video_mode = kModeText80x25;
  std::uint8_t border = 0;
  // Bit 5 of the attribute controller's address: while clear, the screen shows the border colour.
  bool display_enabled = true;
  std::uint8_t cursor_row = 0;  // text cursor of page 0, 0-based
  std::uint8_t cursor_column = 0;
};

class Machine final : public kit::Scheduler {
 public:
  explicit Machine(TimeKind kind);
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // I/O ports. Unconnected ports read 0xFF.
  std::uint8_t in(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value);

  Segment& video();  // 0xA000
  Segment& text();   // 0xB800

  // BIOS interrupt 0x10.
  void bios_set_mode(std::uint8_t mode);  // function 0: clears that mode's memory
  void bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column);  // function 2
  void bios_teletype(std::uint8_t ch, std::uint8_t page, std::uint8_t colour);     // function 0x0E
  std::uint8_t video_mode() const;
  std::uint8_t cursor_row() const;     // 0-based
  std::uint8_t cursor_column() const;  // 0-based
  std::uint32_t bells() const;         // BEL characters the teletype has received

  // The processor's interrupt flag (cli/sti). While it is clear, timer interrupts wait and run
  // as soon as it is set again; the monitor scans out regardless.
  void set_interrupts_enabled(bool enabled);
  bool interrupts_enabled() const;

  // DOS interrupt 0x21.
  // Function 8: waits for a key given with key_char, no echo. With none coming it gives up after
  // kDosReadTimeout of machine time and returns a carriage return, so nothing waits forever.
  std::uint8_t dos_read_char();
  [[noreturn]] void dos_exit(std::uint8_t code);  // function 0x4C

  // The clock. Event handlers and the display callback run at interrupt time: there, waits and
  // port accesses do not move the clock and run no other events.
  TimeKind time_kind() const;
  Nanos now() const override;
  // Real time: the wall clock's pace, which now() keeps to at the waits. Virtual time: now().
  Nanos paced_now() const override;
  // Real time: how often the machine fell so far behind its pace that it gave up the time a
  // virtual run keeps (its frames then differ from a virtual run's).
  std::uint64_t times_fell_behind() const;
  void wait_until(Nanos t);  // runs every event due up to t (retraces, timer interrupts)
  void delay_ms(std::uint32_t ms);
  // A seek: the clock changes from virtual to real time, once, going on from the time reached
  // (a wait under way when a handler calls this ends in real time). No effect in real time.
  void switch_to_real_time();
  // Real time: the pace stands still from pause to resume, and nothing falls due. The host
  // calls both from the display callback (or between waits): while paused the main flow does
  // not wait, since nothing would move the clock. No effect in virtual time.
  void pause();
  void resume();
  bool paused() const;
  // Real time: the pace runs ppm parts per million faster (negative: slower) than the steady
  // clock from now on, and stands still for d from now; a host keeps the clock with the sound
  // output's this way. No effect in virtual time.
  void set_clock_rate(std::int32_t ppm);
  void hold_clock(Nanos d);
  // Real time: the steady clock's time (ns since its epoch) at which the pace reads t, at the
  // rate it has now.
  Nanos steady_time_of(Nanos t) const;

  // kit::Scheduler: the interval timer's interrupt, as the music kit programs it.
  int at(Nanos t, std::function<void()> handler) override;
  void cancel(int id) override;
  Nanos next_retrace_start(Nanos after) const override;
  bool is_virtual() const override;

  // Host side: a key event (scan code; release = press | 0x80) and an ASCII key for DOS input.
  void key_event(std::uint8_t scancode);
  void key_char(std::uint8_t ch);
  // Called with each field's frame once the field has been drawn (at the start of the next
  // retrace, one refresh after the frame's time).
  void set_display(std::function<void(const Frame&)> display);
  // How a real-time wait passes the time up to a machine moment; by default the thread sleeps.
  // A host whose main flow must hand control back to its caller (a browser page) sets its own,
  // which may return early: the wait then runs what is due and asks again.
  void set_sleep(std::function<void(Nanos until)> sleep);

  const std::array<std::uint8_t, 768>& dac() const;
  std::uint8_t border_colour() const;
  std::uint16_t timer_divisor() const;
  std::uint64_t frames_presented() const;

  // The inside of the machine; only pc/'s own files see its definition.
  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace glimbor::pc
