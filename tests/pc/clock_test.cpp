#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pc/pc.h"

namespace glimbor::pc {
namespace {

TEST(Clock, RetraceTimesAreExactForLongRuns) {
  EXPECT_EQ(retrace_start(0), 0);
  EXPECT_EQ(retrace_start(1), 14'268'123);  // 359200 dots at 25.175 MHz
  EXPECT_EQ(retrace_end(0), 63'555);
  // An hour of refreshes: the plain product k * dots * 1e9 would overflow 64 bits here.
  // 1e9 / 25.175e6 reduces to 40000 / 1007.
  const std::int64_t k = 252'000;
  EXPECT_EQ(retrace_start(k), k * kDotsPerRefresh * 40'000 / 1'007);
}

TEST(Clock, StatusReadsWaitForEachEdgeAndLandOnIt) {
  Machine m(TimeKind::virtual_);
  // Power-on is the start of refresh 0's retrace: the first read sees it without waiting.
  EXPECT_EQ(m.in(kPortInputStatus), kStatusRetrace);
  EXPECT_EQ(m.now(), kPortAccessCost);
  for (std::int64_t k = 0; k < 3; ++k) {
    EXPECT_EQ(m.in(kPortInputStatus), 0);
    EXPECT_EQ(m.now(), retrace_end(k));
    EXPECT_EQ(m.in(kPortInputStatus), kStatusRetrace);
    EXPECT_EQ(m.now(), retrace_start(k + 1));
  }
}

TEST(Clock, StatusReadAfterAnEdgeAnswersAtOnce) {
  Machine m(TimeKind::virtual_);
  m.in(kPortInputStatus);
  m.wait_until(retrace_start(2) + 10'000);  // two whole refreshes went by
  EXPECT_EQ(m.in(kPortInputStatus), kStatusRetrace);
  EXPECT_EQ(m.now(), retrace_start(2) + 10'000 + kPortAccessCost);
  m.wait_until(retrace_start(2) + 1'000'000);
  EXPECT_EQ(m.in(kPortInputStatus), 0);  // the end edge passed: no wait
  EXPECT_EQ(m.now(), retrace_start(2) + 1'000'000 + kPortAccessCost);
}

TEST(Clock, NextRetraceStartIsStrictlyAfter) {
  Machine m(TimeKind::virtual_);
  EXPECT_EQ(m.next_retrace_start(0), retrace_start(1));
  EXPECT_EQ(m.next_retrace_start(retrace_start(1) - 1), retrace_start(1));
  EXPECT_EQ(m.next_retrace_start(retrace_start(1)), retrace_start(2));
  EXPECT_EQ(m.next_retrace_start(retrace_start(90'000) + 5), retrace_start(90'001));
}

TEST(Clock, EventsRunAtTheirTimeInOrderAndMayCallBack) {
  Machine m(TimeKind::virtual_);
  std::vector<std::string> log;
  auto note = [&](const std::string& what) { log.push_back(what + "@" + std::to_string(m.now())); };
  m.set_display([&](const Frame& f) { note("frame" + std::to_string(f.number)); });
  m.at(5'000, [&] { note("b"); });
  m.at(2'000, [&] {
    note("a");
    m.in(kPortKeyboardData);  // costs no time inside a handler
    m.at(m.now() + 1'000, [&] { note("a+1"); });
  });
  m.at(5'000, [&] { note("c"); });
  const int dropped = m.at(4'000, [&] { note("cancelled"); });
  m.cancel(dropped);
  m.cancel(dropped);  // twice is harmless
  m.at(retrace_start(1), [&] { note("tick"); });
  m.wait_until(retrace_start(1));
  const std::vector<std::string> expected = {"a@2000",
                                             "a+1@3000",
                                             "b@5000",
                                             "c@5000",
                                             "frame0@" + std::to_string(retrace_start(1)),
                                             "tick@" + std::to_string(retrace_start(1))};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(m.now(), retrace_start(1));
  EXPECT_EQ(m.frames_presented(), 1u);
}

TEST(Clock, FramesCarryTheScreenPaletteAndMode) {
  Machine m(TimeKind::virtual_);
  m.bios_set_mode(kModeGraphics320x200);
  m.video()[321] = 7;
  m.out(kPortDacWriteIndex, 7);
  m.out(kPortDacData, 40);
  Frame seen;
  int seen_pixel = -1, seen_red = -1;
  m.set_display([&](const Frame& f) {
    seen = f;
    seen_pixel = f.pixels[321];
    seen_red = f.palette[21];
  });
  m.wait_until(retrace_start(1));
  EXPECT_EQ(seen.number, 0u);
  EXPECT_EQ(seen.time, retrace_end(0));
  EXPECT_EQ(seen.video_mode, kModeGraphics320x200);
  EXPECT_EQ(seen_pixel, 7);
  EXPECT_EQ(seen_red, 40);
  EXPECT_TRUE(seen.display_enabled);

  m.in(kPortInputStatus);
  m.out(kPortAttribute, 0x11);  // border register addressed with bit 5 clear: picture off
  m.out(kPortAttribute, 3);
  m.wait_until(retrace_start(2));
  EXPECT_FALSE(seen.display_enabled);
  EXPECT_EQ(seen.border, 3);
}

TEST(Clock, AFrameWrittenJustAfterTheRetraceIsSeenInThatField) {
  Machine m(TimeKind::virtual_);
  std::vector<std::pair<std::uint64_t, int>> seen;  // field, pixel 0
  std::vector<Nanos> times;
  m.set_display([&](const Frame& f) {
    seen.emplace_back(f.number, f.pixels[0]);
    times.push_back(f.time);
  });
  for (std::uint8_t k = 0; k < 3; ++k) {
    while ((m.in(kPortInputStatus)&kStatusRetrace) == 0) {
    }
    while ((m.in(kPortInputStatus)&kStatusRetrace) != 0) {
    }
    m.video()[0] = static_cast<std::uint8_t>(10 + k);  // written as field k begins
  }
  m.wait_until(retrace_start(3));
  const std::vector<std::pair<std::uint64_t, int>> expected = {{0, 10}, {1, 11}, {2, 12}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(times, (std::vector<Nanos>{retrace_end(0), retrace_end(1), retrace_end(2)}));
}

TEST(Clock, TextModeFramesCarryTheTextScreenAndCursor) {
  Machine m(TimeKind::virtual_);
  Frame seen;
  std::string prompt;
  m.set_display([&](const Frame& f) {
    seen = f;
    prompt.clear();
    for (int i = 0; i < 18; ++i) prompt += static_cast<char>(f.text[i * 2]);
  });
  m.wait_until(retrace_start(1));
  EXPECT_EQ(seen.video_mode, kModeText80x25);
  EXPECT_EQ(prompt, "C:\\GLIMBOR>glimbor");
  EXPECT_EQ(seen.cursor_row, 1);
  EXPECT_EQ(seen.cursor_column, 0);
}

TEST(Clock, DisabledInterruptsHoldTimerEventsBack) {
  Machine m(TimeKind::virtual_);
  Nanos ran_at = -1;
  m.at(1'000'000, [&] { ran_at = m.now(); });
  m.set_interrupts_enabled(false);
  m.delay_ms(2);
  EXPECT_EQ(ran_at, -1);
  EXPECT_EQ(m.now(), 2'000'000);
  m.set_interrupts_enabled(true);
  EXPECT_EQ(ran_at, 2'000'000);
}

// A program that polls, delays and keeps a self-rescheduling timer; its trace of times.
std::vector<Nanos> run_program() {
  Machine m(TimeKind::virtual_);
  std::vector<Nanos> trace;
  std::function<void()> tick = [&] {
    trace.push_back(m.now());
    m.at(m.now() + 3'333'333, tick);
  };
  m.at(1'234, tick);
  m.set_display([&](const Frame& f) { trace.push_back(f.time); });
  for (int i = 0; i < 20; ++i) {
    while ((m.in(kPortInputStatus)&kStatusRetrace) == 0) {
    }
    while ((m.in(kPortInputStatus)&kStatusRetrace) != 0) {
    }
    trace.push_back(m.now());
    m.delay_ms(static_cast<std::uint32_t>(i % 7));
    for (int j = 0; j < i * 50; ++j) m.out(kPortDacData, 0);
  }
  return trace;
}

TEST(Clock, VirtualRunsAreReproducible) {
  const std::vector<Nanos> first = run_program();
  EXPECT_EQ(first, run_program());
  EXPECT_GT(first.size(), 60u);
}

Nanos steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Busy for a while without touching the machine, as a scene drawing into memory is.
void work_for(std::chrono::microseconds d) {
  const auto until = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < until) {
  }
}

TEST(Clock, RealTimeMachineFallenBehindRunsWhatIsOverdueButPresentsOnce) {
  Machine m(TimeKind::real);
  std::vector<int> order;
  m.wait_until(retrace_start(1));
  const std::uint64_t before = m.frames_presented();
  const Nanos base = m.now();
  for (int i = 0; i < 4; ++i) m.at(base + (4 - i) * 1'000'000, [&order, i] { order.push_back(i); });
  // Several refreshes pass without a machine access.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  m.in(kPortKeyboardData);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(m.frames_presented(), before + 1);
  EXPECT_EQ(m.times_fell_behind(), 1u);
  EXPECT_GE(m.now(), base + 60'000'000);
}

// Real time keeps a virtual run's time: waits land on their moments however long the work
// before them took, once the wall clock has reached them. (A thread the system keeps waiting
// for longer than the machine's slack makes it give up its time; that is told apart.)
TEST(Clock, RealTimeWaitsLandOnTheirMomentWhenTheWallClockReachesIt) {
  Machine m(TimeKind::real);
  Nanos ran_at = -1;
  const Nanos event = m.now() + 5'000'000;
  m.at(event, [&] { ran_at = m.now(); });
  const Nanos target = m.now() + 20'000'000;
  work_for(std::chrono::microseconds(2'000));
  m.wait_until(target);
  EXPECT_GE(steady_ns(), m.steady_time_of(target));
  if (m.times_fell_behind() == 0) {
    EXPECT_EQ(m.now(), target);
    EXPECT_EQ(ran_at, event);
  } else {
    EXPECT_GE(m.now(), target);
    EXPECT_GE(ran_at, event);
  }
  // Work after it: the next wait lands on its moment too, without sleeping once it is past.
  work_for(std::chrono::microseconds(3'000));
  m.wait_until(target + 1'000'000);
  if (m.times_fell_behind() == 0) {
    EXPECT_EQ(m.now(), target + 1'000'000);
  }
}

// A loop that polls a port without waiting (the haired font's first refreshes), started after
// work that took the wall clock's time and none of the machine's: in real time it makes as many
// passes as in virtual time, each access costing its bus cycle, and the wall clock paces it.
// Attempts in which the system kept the thread waiting past the machine's slack, or in which
// the machine is slower than the cost of an access (a sanitizer's build), are no evidence
// either way and are made again.
TEST(Clock, RealTimeGivesAPollingLoopAVirtualRunsPasses) {
  const auto passes = [](Machine& m) {
    m.delay_ms(3);
    work_for(std::chrono::microseconds(2'000));
    const std::uint64_t until = m.frames_presented() + 4;
    std::uint64_t n = 0;
    for (; m.frames_presented() < until; ++n) m.in(kPortKeyboardData);
    return n;
  };
  Machine v(TimeKind::virtual_);
  const std::uint64_t expected = passes(v);
  EXPECT_GT(expected, 50'000u);
  bool checked = false;
  for (int attempt = 0; attempt < 10 && !checked; ++attempt) {
    Machine m(TimeKind::real);
    const std::uint64_t n = passes(m);
    if (m.times_fell_behind() != 0) continue;
    EXPECT_EQ(n, expected);
    EXPECT_EQ(m.now(), v.now());
    // Never more than a millisecond ahead of the wall clock.
    EXPECT_GE(steady_ns(), m.steady_time_of(m.now()) - 1'000'000);
    checked = true;
  }
  EXPECT_TRUE(checked);
}

TEST(Clock, RealTimeWaitsPassTheTimeThroughTheHostsSleep) {
  // A host that hands control back (a browser page) returns from its sleep early, at a display
  // refresh or a timer of its own: the wait still ends only at its moment, with what fell due.
  Machine m(TimeKind::real);
  std::vector<Nanos> asked;
  m.set_sleep([&](Nanos until) {
    asked.push_back(until);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  });
  bool ran = false;
  m.at(m.now() + 3'000'000, [&] { ran = true; });
  const std::uint64_t before = m.frames_presented();
  const Nanos target = m.now() + 40'000'000;
  m.wait_until(target);
  EXPECT_GE(m.now(), target);
  EXPECT_TRUE(ran);
  EXPECT_GE(m.frames_presented(), before + 2);  // 40 ms hold two or more retraces
  ASSERT_GT(asked.size(), 10u);
  for (const Nanos until : asked) EXPECT_LE(until, target);
  m.set_sleep(nullptr);
  const std::size_t calls = asked.size();
  m.delay_ms(2);
  EXPECT_EQ(asked.size(), calls);  // the thread sleeps again
}

// Status reads while the wall clock has gone past a retrace: a machine within its slack sees
// each edge at its moment; one that fell behind takes the wall clock's time and still reports
// the retrace it missed, so wait loops see every edge either way.
TEST(Clock, RealTimeStatusReadsSeeARetraceThatWentByWhileTheMachineWorked) {
  struct Case {
    std::chrono::milliseconds away;
    std::uint64_t fell_behind;
  };
  for (const Case c :
       {Case{std::chrono::milliseconds(4), 0}, Case{std::chrono::milliseconds(12), 1}}) {
    // Real time on a shared machine: an attempt the system delays past the refresh it is about
    // (or, within the slack, past the slack) is no evidence either way and is made again.
    bool checked = false;
    for (int attempt = 0; attempt < 20 && !checked; ++attempt) {
      Machine m(TimeKind::real);
      const Nanos next = m.next_retrace_start(m.now() + 3'000'000);
      m.wait_until(next - 2'000'000);
      if (m.in(kPortInputStatus) != 0) continue;
      // Past the whole 64 us retrace without touching the machine.
      std::this_thread::sleep_for(c.away);
      if (m.paced_now() >= m.next_retrace_start(next) - 1'000'000) continue;
      const std::uint8_t first = m.in(kPortInputStatus);
      const std::uint8_t second = m.in(kPortInputStatus);
      const std::uint8_t third = m.in(kPortInputStatus);  // waits for the next retrace
      if (m.times_fell_behind() != c.fell_behind) continue;
      EXPECT_EQ(first, kStatusRetrace) << c.away.count();
      EXPECT_EQ(second, 0) << c.away.count();
      EXPECT_EQ(third, kStatusRetrace) << c.away.count();
      EXPECT_EQ(m.now(), m.next_retrace_start(next)) << c.away.count();  // landed on it
      checked = true;
    }
    EXPECT_TRUE(checked) << c.away.count();
  }
}

// A seek: virtual up to a frame, then real from there, the switch made from the display callback
// in the middle of a wait. Frames keep their numbers and times; what comes after takes its
// real time.
TEST(Clock, SwitchToRealTimeGoesOnFromTheTimeReached) {
  Machine m(TimeKind::virtual_);
  std::vector<std::uint64_t> numbers;
  std::vector<Nanos> times;
  m.set_display([&](const Frame& f) {
    numbers.push_back(f.number);
    times.push_back(f.time);
    if (f.number == 5) m.switch_to_real_time();
  });
  Nanos event_ran_at = -1;
  m.at(retrace_start(6) + 1'000, [&] { event_ran_at = m.now(); });
  const auto wall_start = std::chrono::steady_clock::now();
  m.wait_until(retrace_start(8));
  const auto wall = std::chrono::steady_clock::now() - wall_start;
  EXPECT_EQ(m.time_kind(), TimeKind::real);
  EXPECT_FALSE(m.is_virtual());
  // Field k's frame comes as retrace k + 1 starts.
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  for (std::size_t i = 0; i < times.size(); ++i) {
    EXPECT_EQ(times[i], retrace_end(static_cast<std::int64_t>(i)));
  }
  EXPECT_GE(event_ran_at, retrace_start(6) + 1'000);
  // Frames 0-5 took no time at all; 6 and 7 took their two refreshes.
  EXPECT_GE(wall, std::chrono::nanoseconds(retrace_start(8) - retrace_start(6)));
  EXPECT_GE(m.now(), retrace_start(8));
  m.switch_to_real_time();  // once only: no effect now
  const Nanos before = m.now();
  m.delay_ms(10);
  EXPECT_GE(m.now(), before + 10'000'000);
}

TEST(Clock, SwitchBetweenWaitsKeepsTheTime) {
  Machine m(TimeKind::virtual_);
  m.wait_until(retrace_start(1000) + 123);
  m.switch_to_real_time();
  const Nanos t = m.now();
  EXPECT_GE(t, retrace_start(1000) + 123);
  EXPECT_LT(t, retrace_start(1000) + 123 + 1'000'000'000);  // nowhere near: not from power-on
  EXPECT_EQ(m.frames_presented(), 1000u);
}

// While paused nothing moves: the clock stands, events wait, no frame is presented. On resume
// the clock goes on from where it stood.
TEST(Clock, PauseStopsTheRealClock) {
  Machine m(TimeKind::real);
  bool ran = false;
  m.pause();
  const Nanos stood = m.now();
  EXPECT_TRUE(m.paused());
  m.at(stood + 30'000'000, [&] { ran = true; });
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(m.now(), stood);
  m.resume();
  EXPECT_FALSE(m.paused());
  const Nanos after = m.now();
  EXPECT_GE(after, stood);
  EXPECT_LT(after, stood + 30'000'000);  // the 60 ms asleep do not count
  m.wait_until(stood + 40'000'000);
  EXPECT_TRUE(ran);
}

// A host keeps the clock with the sound's: a rate changes how steady time maps onto the clock
// from then on, and a hold stands the clock still before it goes on. Checked on the mapping,
// which does not depend on how fast the test runs.
TEST(Clock, RealTimeRateAndHoldMoveTheClockAgainstTheSteadyOne) {
  constexpr Nanos kSecond = 1'000'000'000;
  Machine m(TimeKind::real);
  m.set_clock_rate(10'000);  // 1 % fast: a second of the clock takes 0.990099 s
  const Nanos t = m.now();
  EXPECT_LE(std::abs(m.steady_time_of(t + kSecond) - m.steady_time_of(t) - 990'099'010), 1);
  m.set_clock_rate(-10'000);
  EXPECT_LE(std::abs(m.steady_time_of(t + kSecond) - m.steady_time_of(t) - 1'010'101'010), 1);
  m.set_clock_rate(0);
  m.hold_clock(100 * kSecond);
  const Nanos held = m.now();
  const Nanos steady = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
  EXPECT_EQ(m.now(), held);  // it stands
  EXPECT_LE(std::abs(m.steady_time_of(held) - steady - 100 * kSecond), kSecond);
  m.hold_clock(100 * kSecond);  // a second hold comes after the first
  EXPECT_EQ(m.now(), held);
  EXPECT_LE(std::abs(m.steady_time_of(held) - steady - 200 * kSecond), kSecond);
  EXPECT_EQ(m.steady_time_of(held + kSecond) - m.steady_time_of(held), kSecond);
  m.set_clock_rate(10'000);  // a rate set while held keeps the hold
  EXPECT_EQ(m.now(), held);
  EXPECT_LE(std::abs(m.steady_time_of(held) - steady - 200 * kSecond), kSecond);
}

TEST(Clock, RateAndHoldHaveNoEffectInVirtualTime) {
  Machine m(TimeKind::virtual_);
  m.set_clock_rate(10'000);
  m.hold_clock(1'000'000'000);
  m.wait_until(retrace_start(3));
  EXPECT_EQ(m.now(), retrace_start(3));
}

TEST(Clock, PauseHasNoEffectInVirtualTime) {
  Machine m(TimeKind::virtual_);
  m.pause();
  EXPECT_FALSE(m.paused());
  m.wait_until(retrace_start(3));
  EXPECT_EQ(m.now(), retrace_start(3));
}

}  // namespace
}  // namespace glimbor::pc
