/*
 * Checks the hardware access functions by calling them and then looking at the state of a
 * simulated PC. The fixture installs a fresh machine on virtual time before each of its tests, so
 * the free functions act on that machine and exact times can be compared. The tests of the random
 * generator and of the work areas need no machine, but they share global state: the generator is
 * reset before use and the allocation failure is switched off at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hal/hal.h"

namespace glimbor {
namespace {

class Hal : public testing::Test {
 protected:
  void SetUp() override { install_machine(&pc_); }
  // Runs before pc_ is destroyed, so the installed pointer does not outlive the machine.
  void TearDown() override { install_machine(nullptr); }

  // Row and column count from 0. A cell is a character byte followed by an attribute byte, so row
  // 2, column 3 is read at (2 * 80 + 3) * 2 = 326.
  std::string text_at(int row, int column, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(pc_.text()[(row * 80 + column + i) * 2]);
    return s;
  }

  pc::Machine pc_{pc::TimeKind::virtual_};
};

TEST_F(Hal, ReadPortGivesTheByteZeroExtended) {
  EXPECT_EQ(read_port(0x0201), 255);  // not -1 and not 0xFFFF
  // 0x80 has its top bit set, so a sign-extending read would come back negative.
  write_port(pc::kPortDacWriteIndex, 0x80);
  EXPECT_EQ(read_port(pc::kPortDacWriteIndex), 0x80);
  EXPECT_EQ(ScreenPointer, &pc_.video());
}

TEST_F(Hal, WaitRetraceReturnsAtTheEndOfTheRetraceInProgressOrOfTheNextOne) {
  struct Case {
    pc::Nanos start;
    pc::Nanos returns_at;
  };
  // The starts must ascend, since each case goes on from the time the one before it reached.
  const Case cases[] = {
      {pc::retrace_start(3) + 10'000, pc::retrace_end(3)},  // inside refresh 3's retrace
      {pc::retrace_end(3) + 10'000, pc::retrace_end(4)},
      {pc::retrace_start(5) - 500, pc::retrace_end(5)},
  };
  for (const Case& c : cases) {
    pc_.wait_until(c.start);
    wait_retrace();
    EXPECT_EQ(pc_.now(), c.returns_at) << c.start;
  }
}

TEST_F(Hal, SetDacEntryWritesOneEntry) {
  // An entry takes three bytes, so entry 200 starts at byte 600. Components keep six bits: 71 is
  // stored as 71 - 64 = 7.
  set_dac_entry(200, 1, 63, 64 + 7);
  EXPECT_EQ(pc_.dac()[600], 1);
  EXPECT_EQ(pc_.dac()[601], 63);
  EXPECT_EQ(pc_.dac()[602], 7);
  EXPECT_EQ(pc_.dac()[603], pc::Machine(pc::TimeKind::virtual_).dac()[603]);  // the next entry
}

TEST_F(Hal, SetTimerRateLoadsTheDivisorWithInterruptsHeldOff) {
  int seen = -1;
  // Due in the middle of the three port writes: it may only run once all are done.
  pc_.at(pc_.now() + pc::kPortAccessCost * 3 / 2, [&] { seen = pc_.timer_divisor(); });
  set_timer_rate(0x1234);
  EXPECT_EQ(seen, 0x1234);
  EXPECT_TRUE(pc_.interrupts_enabled());
}

TEST_F(Hal, SetBorderColourWorksFromEitherFlipFlopState) {
  set_border_colour(5);
  EXPECT_EQ(pc_.border_colour(), 5);
  // The attribute port takes index and data in turn; a call that relied on the current turn would
  // have its index taken as data here.
  write_port(pc::kPortAttribute, 0x10);  // leaves the flip-flop waiting for data
  set_border_colour(12);
  EXPECT_EQ(pc_.border_colour(), 12);
}

TEST_F(Hal, PrintAtWritesLastPlusOneCharacters) {
  struct Case {
    // Index of the last character, not a count: 4 prints five characters and leaves the cursor at
    // column 3 + 4 + 1 = 8.
    std::uint16_t last;
    const char* shown;
  };
  const Case cases[] = {{0, "H    "}, {4, "Hello"}};
  int row = 2;
  for (const Case& c : cases) {
    print_at(3, static_cast<std::uint8_t>(row), "Hello, world", 0x0007, c.last);
    EXPECT_EQ(text_at(row, 3, 5), c.shown) << c.last;
    EXPECT_EQ(pc_.cursor_row(), row);
    EXPECT_EQ(pc_.cursor_column(), 3 + c.last + 1);
    ++row;
  }
  print_at(0, 10, "ab\r\nc", 0x0007, 4);  // control codes go to the teletype as they are
  EXPECT_EQ(text_at(10, 0, 2), "ab");
  EXPECT_EQ(text_at(11, 0, 1), "c");
}

TEST_F(Hal, RetraceCounterCarriesIntoTheHighHalfAndWraps) {
  RetraceCounter = 65535;
  retrace_callback();
  EXPECT_EQ(RetraceCounter.load(), 65536u);
  RetraceCounter = 0xFFFFFFFF;
  retrace_callback();
  EXPECT_EQ(RetraceCounter.load(), 0u);
}

TEST_F(Hal, ReadKeyAndDelayUseTheMachine) {
  pc_.key_char('q');
  EXPECT_EQ(read_key(), 'q');
  const pc::Nanos before = pc_.now();
  delay_ms(250);
  EXPECT_EQ(pc_.now() - before, 250'000'000);
}

TEST_F(Hal, ConsoleCursorIsOneBasedAndStaysInTheWindow) {
  EXPECT_EQ(where_x(), 1);  // below the DOS prompt
  EXPECT_EQ(where_y(), 2);
  goto_xy(80, 25);
  EXPECT_EQ(pc_.cursor_column(), 79);
  EXPECT_EQ(pc_.cursor_row(), 24);
  EXPECT_EQ(where_x(), 80);
  EXPECT_EQ(where_y(), 25);
  // One step outside each edge. The whole call must be ignored: clamping (81, 5) would give row 5,
  // not the 25 set above.
  for (auto [x, y] : {std::pair{0, 5}, std::pair{81, 5}, std::pair{5, 0}, std::pair{5, 26}}) {
    goto_xy(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    EXPECT_EQ(where_x(), 80);
    EXPECT_EQ(where_y(), 25);
  }
}

TEST_F(Hal, SetVideoModeSwitchesTheMachine) {
  set_video_mode(pc::kModeGraphics320x200);
  EXPECT_EQ(pc_.video_mode(), pc::kModeGraphics320x200);
  set_video_mode(pc::kModeText80x25);
  EXPECT_EQ(pc_.video_mode(), pc::kModeText80x25);
  // Written after the mode change, which clears text memory; the x then shows that the refused
  // mode cleared nothing.
  pc_.text()[0] = 'x';
  set_video_mode(pc::kModeGraphics320x200 | 0x80);  // no such BIOS function: nothing changes
  EXPECT_EQ(pc_.video_mode(), pc::kModeText80x25);
  EXPECT_EQ(pc_.text()[0], 'x');
}

TEST_F(Hal, ExitToDosEndsTheProcessWithTheCode) {
  // The exit happens in a child process, so the test run itself goes on.
  EXPECT_EXIT(exit_to_dos(7), testing::ExitedWithCode(7), "");
}

TEST(RuntimeRand, FollowsTheClassicGeneratorFromStateOne) {
  reset_runtime_rand();
  const int expected[] = {16838, 5758, 10113, 17515, 31051};
  for (int v : expected) EXPECT_EQ(runtime_rand(), v);
  reset_runtime_rand();
  EXPECT_EQ(runtime_rand(), 16838);
}

TEST(WorkAreas, AllocationStopsAtTheFirstFailure) {
  struct Case {
    // Number of the allocation that fails, counted from 1; 0 lets all succeed. With 3, BufferA and
    // BufferB are set and the other three pointers stay null.
    int failing;
    int set;  // pointers set, in table order
  };
  const Case cases[] = {{1, 0}, {3, 2}, {5, 4}, {0, 5}};
  for (const Case& c : cases) {
    set_allocation_failure(c.failing);
    EXPECT_EQ(allocate_buffers(), c.failing == 0) << c.failing;
    const bool set[] = {BufferA != nullptr, BufferB != nullptr, BufferC != nullptr,
                        DistortionMap != nullptr, TextSave != nullptr};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(set[i], i < c.set) << c.failing << " area " << i + 1;
  }
  set_allocation_failure(0);
}

TEST(WorkAreas, AreasAreDistinctWholeSegmentsHandedOutZeroed) {
  ASSERT_TRUE(allocate_buffers());
  (*BufferA)[65535] = 1;
  // The last element of an area is marked, so the check after the second allocation also covers
  // its far end.
  DistortionMap[kDistortionMapEntries - 1] = 7;
  TextSave[kTextSaveBytes - 1] = 9;
  ASSERT_TRUE(allocate_buffers());
  EXPECT_EQ((*BufferA)[65535], 0);
  EXPECT_EQ(DistortionMap[kDistortionMapEntries - 1], 0);
  EXPECT_EQ(TextSave[kTextSaveBytes - 1], 0);
  EXPECT_NE(BufferA, BufferB);
  EXPECT_NE(BufferB, BufferC);
}

// Copies between frame buffers a few bytes apart modulo 4096 are many times slower: every pair
// of buffers, the screen included, keeps at least 1024 bytes apart modulo 4096.
TEST_F(Hal, FrameBuffersKeepApartModulo4096) {
  ASSERT_TRUE(allocate_buffers());
  const FrameBuffer* buffers[] = {ScreenPointer, BufferA, BufferB, BufferC};
  for (const FrameBuffer* a : buffers) {
    for (const FrameBuffer* b : buffers) {
      if (a == b) continue;
      // Unsigned wrap-around does no harm, as 4096 divides the range of the type. Both bounds
      // matter: a remainder of 4000 means only 96 bytes apart the other way round.
      const auto d = (reinterpret_cast<std::uintptr_t>(a->data()) -
                      reinterpret_cast<std::uintptr_t>(b->data())) %
                     4096;
      EXPECT_GE(d, 1024u);
      EXPECT_LE(d, 4096u - 1024u);
    }
  }
}

}  // namespace
}  // namespace glimbor
