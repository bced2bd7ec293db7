#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/window/window_link.h"
#include "temp_files.h"

namespace glimbor::host {
namespace {

// The events logged so far, without their times.
std::vector<std::string> logged(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = read_file(path);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> events;
  for (std::string line; std::getline(in, line);) events.push_back(line.substr(line.find(' ') + 1));
  return events;
}

// Presenting at the display's refreshes (one at 1000, every 100): a field goes up with the first
// refresh its lead or more after its start, and is seen the present's delay after that refresh.
// Presenting when each frame is due: the measured delay.
TEST(WindowLink, AFieldIsSeenAtTheRefreshThatTakesItUp) {
  EventLog log;
  WindowLink link(17, log);
  EXPECT_EQ(link.seen_after(5000), 17);
  link.set_refreshes(1000, 100, 30, 2);
  struct Case {
    pc::Nanos field_start;
    pc::Nanos seen_after;
  };
  for (const Case c :
       {Case{1000, 102}, Case{970, 32}, Case{971, 131}, Case{470, 32}, Case{471, 131},
        Case{-31, 33}, Case{-30, 32}, Case{-29, 131}, Case{5070, 32}}) {
    EXPECT_EQ(link.seen_after(c.field_start), c.seen_after) << c.field_start;
  }
}

TEST(WindowLink, EventsWaitForTheirPictureAndKeepTheirOrder) {
  const std::filesystem::path path = temp_path("events.txt");
  EventLog log;
  std::string error;
  ASSERT_TRUE(log.open(path.string(), error)) << error;
  WindowLink link(0, log);
  std::array<std::uint8_t, 64000> pixels{};
  std::array<std::uint8_t, 768> palette{};
  pc::Frame frame;
  frame.video_mode = pc::kModeGraphics320x200;
  frame.pixels = pixels.data();
  frame.palette = palette.data();

  link.announce("show 0");  // the next frame handed over: number 0 as received
  link.show(frame);
  link.show(frame);
  link.announce_shown("paused 1");  // the frame handed over last: number 1
  link.announce_now("resumed");     // at once, but after the events before it
  link.presented(0);
  EXPECT_EQ(logged(path), (std::vector<std::string>{"show 0"}));
  link.presented(1);
  EXPECT_EQ(logged(path), (std::vector<std::string>{"show 0", "paused 1", "resumed"}));

  link.announce_now("seek cube 1.250");
  link.announce("scene cube 9");  // waits for frame 2
  link.show(frame);
  link.presented(1);  // a repeated present of frame 1
  EXPECT_EQ(logged(path).size(), 4u);
  link.presented(2);
  EXPECT_EQ(logged(path).back(), "scene cube 9");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace glimbor::host
