// The machine as it is switched on, the clock's public face, the host-side inputs.
#include <cstring>

#include "pc/machine_state.h"
#include "pc/retrace_timing.h"

namespace glimbor::pc {

namespace {

// The DOS prompt from which the program was started; the cursor waits on the next line.
constexpr char kPowerOnPrompt[] = "C:\\GLIMBOR>glimbor";
// The keyboard's last event was the release of the Enter key that started the program.
constexpr std::uint8_t kScanEnterRelease = 0x1C | kScanRelease;

}  // namespace

// The anchor is taken here so that a machine built in real time is paced from its construction; a
// later switch to real time takes a new one.
Machine::State::State(TimeKind k) : kind(k), anchor(std::chrono::steady_clock::now()) {}

Machine::Machine(TimeKind kind) : s_(std::make_unique<State>(kind)) {
  State& s = *s_;
  // The clear comes before the prompt, because in text mode it blanks the cells the prompt is
  // written to.
  bios_clear_for_mode(s);
  // The bound leaves out the string's closing zero, and only even bytes are written, so each cell
  // keeps its attribute.
  for (std::size_t i = 0; i + 1 < sizeof kPowerOnPrompt; ++i) {
    s.text[i * 2] = static_cast<std::uint8_t>(kPowerOnPrompt[i]);
  }
  s.cursors[0] = {1, 0};
  s.keyboard_latch = kScanEnterRelease;
}

Machine::~Machine() = default;

Segment& Machine::video() {
  return s_->video;
}
Segment& Machine::text() {
  return s_->text;
}

void Machine::set_interrupts_enabled(bool enabled) {
  s_->interrupts = enabled;
  // Timer interrupts that fell due while disabled are still queued and run here, before the call
  // returns, unless a handler made the call: then they wait for the clock's next step.
  if (enabled) clock_run_due(*s_);
}

bool Machine::interrupts_enabled() const {
  return s_->interrupts;
}

TimeKind Machine::time_kind() const {
  return s_->kind;
}
Nanos Machine::now() const {
  return clock_now(*s_);
}
Nanos Machine::paced_now() const {
  return clock_paced_now(*s_);
}
std::uint64_t Machine::times_fell_behind() const {
  return s_->fell_behind;
}
void Machine::wait_until(Nanos t) {
  clock_wait_until(*s_, t);
}

void Machine::switch_to_real_time() {
  clock_switch_to_real(*s_);
}
void Machine::pause() {
  clock_pause(*s_);
}
void Machine::resume() {
  clock_resume(*s_);
}
bool Machine::paused() const {
  return s_->paused;
}
void Machine::set_clock_rate(std::int32_t ppm) {
  clock_set_rate(*s_, ppm);
}
void Machine::hold_clock(Nanos d) {
  clock_hold(*s_, d);
}
// While paused, the result is counted from the present steady moment, so the same t gives a later
// answer each time.
Nanos Machine::steady_time_of(Nanos t) const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             clock_steady_at(*s_, t).time_since_epoch())
      .count();
}

void Machine::delay_ms(std::uint32_t ms) {
  // The cast precedes the multiplication because 5000 ms is already 5,000,000,000 ns, more than 32
  // bits hold.
  clock_wait_until(*s_, clock_now(*s_) + static_cast<Nanos>(ms) * 1'000'000);
}

// Ids rise with each call and break ties in the queue, so handlers due at the same moment run in
// the order they were registered. A time already past runs nothing here; the handler waits for the
// clock's next step.
int Machine::at(Nanos t, std::function<void()> handler) {
  State& s = *s_;
  const int id = s.next_event_id++;
  s.events.push(t, id, std::move(handler));
  return id;
}

void Machine::cancel(int id) {
  s_->events.cancel(id);  // nothing to do when it has run or was cancelled
}

Nanos Machine::next_retrace_start(Nanos after) const {
  return retrace_start(refresh_at(after) + 1);
}

bool Machine::is_virtual() const {
  return s_->kind == TimeKind::virtual_;
}

void Machine::key_event(std::uint8_t scancode) {
  // One latch holds only the newest scancode, while characters queue up separately until
  // dos_read_char takes them.
  s_->keyboard_latch = scancode;
}
void Machine::key_char(std::uint8_t ch) {
  s_->dos_keys.push_back(ch);
}

void Machine::set_display(std::function<void(const Frame&)> display) {
  // The frame handed over points into live video memory and palette, so a display that keeps it
  // past the call must copy it.
  s_->display = std::move(display);
}

void Machine::set_sleep(std::function<void(Nanos until)> sleep) {
  s_->sleep = std::move(sleep);
}

const std::array<std::uint8_t, 768>& Machine::dac() const {
  return s_->dac.entries();
}
std::uint8_t Machine::border_colour() const {
  return s_->attribute[kAttributeBorderRegister];
}
std::uint16_t Machine::timer_divisor() const {
  return s_->pit_divisor;
}
std::uint64_t Machine::frames_presented() const {
  return s_->presented;
}

}  // namespace glimbor::pc
