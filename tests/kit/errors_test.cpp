// The kit's error exit: what it writes, that it switches to text mode first, its exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/kit/fixtures.h"

namespace glimbor::testing {
namespace {

void configure_with_text_mode_hook(FakeClock* clock) {
  kit::Setup setup;
  setup.scheduler = clock;
  setup.set_text_mode = [] { std::fputs("[text mode]", stderr); };
  kit::configure(setup);
}

TEST(ErrorExit, SwitchesToTextModeThenWritesTheMessage) {
  FakeClock clock;
  configure_with_text_mode_hook(&clock);
  EXPECT_EXIT(music_error_exit(static_cast<int>(KitError::out_of_soundcard_memory)),
              ::testing::ExitedWithCode(1),
              "^\\[text mode\\]Music kit error: Out of soundcard memory\n$");
  EXPECT_EXIT(
      {
        music_init();
        music_error_exit(static_cast<int>(KitError::invalid_module), "pattern 3");
      },
      ::testing::ExitedWithCode(1),
      "^\\[text mode\\]Music kit error: Invalid module \\(pattern 3\\)\n$");
}

TEST(ErrorExit, AFailingCloseIsAnUninitialisationFailure) {
  FakeClock clock;
  configure_with_text_mode_hook(&clock);
  EXPECT_EXIT(
      music_close(), ::testing::ExitedWithCode(1),
      "^\\[text mode\\]FATAL music kit uninitialization failure: Music kit not initialised\n$");
}

TEST(ErrorExit, InitWithoutATimerFails) {
  kit::configure(kit::Setup{});
  EXPECT_EXIT(music_init(), ::testing::ExitedWithCode(1),
              "^Music kit error: No timer: the music kit was not configured\n$");
}

TEST(ErrorExit, PlayAndStopNeedAnOpenKit) {
  FakeClock clock;
  configure_with_text_mode_hook(&clock);
  std::uint8_t module[0x69] = {};
  EXPECT_EXIT(music_play_module(module, 0), ::testing::ExitedWithCode(1),
              "Music kit error: Music kit not initialised\n$");
  EXPECT_EXIT(music_stop_module(module), ::testing::ExitedWithCode(1),
              "Music kit error: Music kit not initialised\n$");
}

// Each code the kit can report has a message of its own, so an error exit always says which
// fault it was; only codes outside the list read as unknown.
TEST(ErrorMessages, EachCodeNamesItsOwnFault) {
  const int last = static_cast<int>(KitError::not_configured);
  std::set<std::string> messages;
  for (int code = static_cast<int>(KitError::ok); code <= last; ++code) {
    const std::string message = music_error_message(code);
    EXPECT_NE(message, "Unknown error") << code;
    EXPECT_TRUE(messages.insert(message).second) << code << " shares \"" << message << "\"";
  }
  EXPECT_STREQ(music_error_message(-1), "Unknown error");
  EXPECT_STREQ(music_error_message(last + 1), "Unknown error");
}

}  // namespace
}  // namespace glimbor::testing
