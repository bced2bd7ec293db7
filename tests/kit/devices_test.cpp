// The three devices: what paces the player, what reaches the capture sink, which row the
// information record reports, and the master volume.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>

#include "tests/kit/fixtures.h"

namespace glimbor::testing {
namespace {

struct PaceCase {
  std::uint16_t rate;
  int rows_after_10s;
};

class SilentPace : public ::testing::TestWithParam<PaceCase> {};

// The player is called rate/100 times a second; 0 keeps the module's tempo 125 (50 calls).
TEST_P(SilentPace, RowsFollowTheUpdateRate) {
  KitSession kit(kit::DeviceKind::silent);
  Playing song(stored_show_module());
  music_set_update_rate(GetParam().rate);
  kit.clock.run_until(10 * kSec);
  EXPECT_EQ(rows_from_start(kit.info()), GetParam().rows_after_10s);
}

INSTANTIATE_TEST_SUITE_P(Rates, SilentPace,
                         ::testing::Values(PaceCase{5000, 83}, PaceCase{15000, 250},
                                           PaceCase{0, 83}, PaceCase{7000, 116},
                                           PaceCase{20000, 333}));

// In real time the timer's handler runs late (at the main flow's next machine access); the
// calls keep to their own beat all the same, catching up when the delay exceeds a period.
TEST(SilentDevice, LateHandlersKeepThePace) {
  for (kit::Nanos late : {kMs, 10 * kMs}) {
    KitSession kit(kit::DeviceKind::silent);
    kit.clock.handler_lateness = late;
    Playing song(stored_show_module());
    music_set_update_rate(15000);
    kit.clock.run_until(10 * kSec);
    EXPECT_EQ(rows_from_start(kit.info()), 250) << late;
  }
}

TEST(SilentDevice, ModuleTempoOverridesTheRequestedRate) {
  KitSession kit(kit::DeviceKind::silent);
  FixtureModule m;
  m.instruments = {square_instrument(64)};
  m.patterns = {pattern_with(0x1, {0x80, 0xF, 0x50})};  // F50: tempo 80
  m.orders = {0, 0, 0};
  music_set_update_rate(15000);
  Playing song(m.build());
  // Tempo 80 requests 40 x 80 = 3200: a call every 31.25 ms, 320 calls after the first.
  kit.clock.run_until(10 * kSec);
  EXPECT_EQ(rows_from_start(kit.info()), 53);
  EXPECT_EQ(kit.info().tempo, 80);
}

TEST(CaptureDevice, DeliversExactlyTheFramesOfTheTimePassed) {
  KitSession kit(kit::DeviceKind::capture);
  EXPECT_EQ(kit::active_device(), kit::DeviceKind::capture);
  Playing song(stored_show_module());
  for (kit::Nanos t :
       {kit::Nanos{1}, kMs, 20 * kMs, 333'333'333 * kit::Nanos{1}, kSec, 2 * kSec + 7}) {
    kit.clock.run_until(t);
    kit.info();
    EXPECT_EQ(kit.captured.size() / 2, static_cast<std::size_t>(t * 44100 / kSec)) << t;
    EXPECT_EQ(kit::capture_frames_at(t), kit.captured.size() / 2) << t;
  }
}

TEST(CaptureDevice, CloseFlushesUpToNow) {
  std::vector<std::int16_t> captured;
  {
    KitSession kit(kit::DeviceKind::capture);
    kit.clock.run_until(1234567891);
    music_close();
    captured = kit.captured;
    music_init();  // for the session's own close
  }
  EXPECT_EQ(captured.size() / 2, std::size_t{1234567891} * 44100 / kSec);
}

std::vector<std::int16_t> capture_song(const std::vector<kit::Nanos>& stops) {
  KitSession kit(kit::DeviceKind::capture);
  {
    Playing song(stored_show_module());
    for (kit::Nanos t : stops) {
      kit.clock.run_until(t);
      kit.info();
    }
  }
  return kit.captured;
}

TEST(CaptureDevice, SameBytesHoweverTimeIsSplit) {
  std::vector<kit::Nanos> irregular;
  for (kit::Nanos t = 0; t < 3 * kSec; t += 1'000'003 + (t % 7'777'777)) irregular.push_back(t);
  irregular.push_back(3 * kSec);
  const auto whole = capture_song({3 * kSec});
  const auto split = capture_song(irregular);
  ASSERT_EQ(whole.size(), std::size_t{3 * 44100 * 2});
  EXPECT_EQ(whole, split);
  EXPECT_NE(std::count(whole.begin(), whole.end(), 0), static_cast<long>(whole.size()));
}

// Speed 6 at tempo 125: a tick every 20 ms, a new row every 120 ms, exactly when it starts.
TEST(CaptureDevice, RowChangesEverySixTicks) {
  KitSession kit(kit::DeviceKind::capture);
  Playing song(stored_show_module());
  for (int n = 1; n < 140; n += 3) {
    kit.clock.run_until(n * 120 * kMs - 1);
    EXPECT_EQ(rows_from_start(kit.info()), n - 1) << n;
    kit.clock.run_until(n * 120 * kMs);
    const MusicInfo info = kit.info();
    EXPECT_EQ(rows_from_start(info), n) << n;
    EXPECT_EQ(info.speed, 6);
    EXPECT_EQ(info.tempo, 125);
    EXPECT_EQ(info.tick, 0) << n;
  }
}

// The tick within the row counts 0 to 5 at speed 6, a tick every 20 ms.
TEST(CaptureDevice, TicksCountWithinTheRow) {
  KitSession kit(kit::DeviceKind::capture);
  Playing song(stored_show_module());
  for (int t = 0; t < 30; ++t) {
    kit.clock.run_until(t * 20 * kMs + 10 * kMs);
    EXPECT_EQ(kit.info().tick, t % 6) << t;
  }
}

TEST(CaptureDevice, PositionReturnsToZeroAfterTheLastOrder) {
  KitSession kit(kit::DeviceKind::capture);
  Playing song(stored_show_module());
  const kit::Nanos song_length = 18 * 64 * 120 * kMs;
  kit.clock.run_until(song_length - 1);
  EXPECT_EQ(kit.info().position, 17);
  EXPECT_EQ(kit.info().row, 63);
  kit.clock.run_until(song_length);
  EXPECT_EQ(kit.info().position, 0);
  EXPECT_EQ(kit.info().row, 0);
  EXPECT_EQ(kit.info().pattern, 4);
}

// What the information record says every 3 ms over 12 s of a song that changes its tempo
// (80, 137, 255, 33, then 125).
std::vector<MusicInfo> heard_every_3ms(bool audio_discarded, std::size_t* captured) {
  KitSession kit(kit::DeviceKind::capture, nullptr,
                 [audio_discarded](kit::Setup& setup) { setup.audio_discarded = audio_discarded; });
  FixtureModule m;
  m.instruments = {square_instrument(64)};
  m.patterns.clear();
  // Each pattern sets speed 1 on channel 0 and its tempo on channel 1: a row per tick.
  for (const std::uint8_t tempo : {std::uint8_t{0x50}, std::uint8_t{0x89}, std::uint8_t{0xFF},
                                   std::uint8_t{0x21}, std::uint8_t{0x7D}}) {
    m.patterns.push_back(pattern_with(0x3, {0x80, 0xF, 0x01, 0x80, 0xF, tempo}));
  }
  m.orders = {0, 1, 2, 3, 4};
  std::vector<MusicInfo> seen;
  {
    Playing song(m.build());
    for (kit::Nanos t = 0; t <= 12 * kSec; t += 3 * kMs) {
      kit.clock.run_until(t);
      seen.push_back(kit.info());
    }
  }
  *captured = kit.captured.size();
  return seen;
}

// With the audio thrown away the player mixes at its lowest rate; every row still changes on
// the frame it changes on with the audio kept.
TEST(CaptureDevice, DiscardedAudioKeepsEveryTickInPlace) {
  std::size_t kept_frames = 0;
  std::size_t discarded_frames = 0;
  const auto kept = heard_every_3ms(false, &kept_frames);
  const auto discarded = heard_every_3ms(true, &discarded_frames);
  EXPECT_GT(kept_frames, 0u);
  EXPECT_EQ(discarded_frames, 0u);
  ASSERT_EQ(kept.size(), discarded.size());
  std::set<int> tempos;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    tempos.insert(kept[i].tempo);
    ASSERT_EQ(rows_from_start(kept[i]), rows_from_start(discarded[i])) << i;
    ASSERT_EQ(kept[i].tempo, discarded[i].tempo) << i;
  }
  EXPECT_EQ(tempos, (std::set<int>{33, 80, 125, 137, 255}));
}

// Left and right sums of a capture of channel 0 alone, panned by the header, with the mix's
// stereo separation.
std::pair<double, double> channel_zero_levels(std::int8_t pan, int separation) {
  KitSession kit(kit::DeviceKind::capture, nullptr,
                 [separation](kit::Setup& setup) { setup.separation = separation; });
  FixtureModule m;
  m.instruments = {square_instrument(2000)};
  m.patterns = {pattern_with(0x1, {0x40 | 13, 1})};  // C-2, instrument 1, on channel 0
  std::vector<std::uint8_t> image = m.build();
  image[kit::image::kPanning] = static_cast<std::uint8_t>(pan);
  {
    Playing song(image);
    kit.clock.run_until(100 * kMs);
  }
  double left = 0;
  double right = 0;
  for (std::size_t i = 0; i + 1 < kit.captured.size(); i += 2) {
    left += std::abs(kit.captured[i]);
    right += std::abs(kit.captured[i + 1]);
  }
  EXPECT_GT(left + right, 0);
  return {left, right};
}

// The header's panning, -64 (left) to 64 (right), places each channel.
TEST(CaptureDevice, ChannelsSoundWhereTheHeaderPansThem) {
  for (std::int8_t pan : {std::int8_t{-64}, std::int8_t{64}}) {
    const auto [left, right] = channel_zero_levels(pan, 100);
    const double near = pan < 0 ? left : right;
    const double far = pan < 0 ? right : left;
    EXPECT_LT(far, near / 100) << int{pan};  // the mixer's hardest right leaks 1/256
  }
}

// Separation narrows the hard panning in the mix: 0 is mono, and in between the far side gets
// a share that grows as the separation falls.
TEST(CaptureDevice, SeparationNarrowsThePanning) {
  std::vector<std::int16_t> mono;
  {
    KitSession kit(kit::DeviceKind::capture, nullptr,
                   [](kit::Setup& setup) { setup.separation = 0; });
    Playing song(stored_show_module());
    kit.clock.run_until(2 * kSec);
    mono = kit.captured;
  }
  ASSERT_FALSE(mono.empty());
  std::size_t different = 0;
  for (std::size_t i = 0; i + 1 < mono.size(); i += 2) different += mono[i] != mono[i + 1];
  EXPECT_EQ(different, 0u);

  double previous_share = -1;
  for (int separation : {100, 60, 30}) {
    const auto [left, right] = channel_zero_levels(-64, separation);
    const double share = right / left;
    EXPECT_GT(share, previous_share) << separation;
    EXPECT_LT(share, 1) << separation;
    previous_share = share;
  }
}

double loudness(std::uint8_t volume, int listener_percent = 100) {
  KitSession kit(kit::DeviceKind::capture);
  kit::set_volume_percent(listener_percent);
  music_set_master_volume(volume);
  Playing song(stored_show_module());
  kit.clock.run_until(4 * kSec);
  double sum = 0;
  for (std::int16_t s : kit.captured) sum += std::abs(s);
  return sum;
}

TEST(MasterVolume, ScalesTheOutput) {
  const double full = loudness(64);
  ASSERT_GT(full, 0);
  EXPECT_NEAR(loudness(32) / full, 0.5, 0.02);
  EXPECT_NEAR(loudness(16) / full, 0.25, 0.02);
  EXPECT_EQ(loudness(0), 0);
  EXPECT_EQ(loudness(200), full);  // above 64 is full loudness
}

// A scene that reads the information just after every period-th retrace (once after a longer
// wait) is told the row heard as its picture is seen: seen_at of the period-th retrace to come.
struct SeenCase {
  int period;
  int long_wait_at;  // the read after which one frame waits three refreshes more
};

class CaptureSeen : public ::testing::TestWithParam<SeenCase> {};

TEST_P(CaptureSeen, ReportsTheRowHeardWhenThePictureIsSeen) {
  constexpr kit::Nanos kShown = 5 * kMs;  // a window's presentation delay, say
  KitSession kit(kit::DeviceKind::capture, nullptr,
                 [](kit::Setup& s) { s.seen_at = [](kit::Nanos t) { return t + kShown; }; });
  Playing song(stored_show_module());
  kit::Nanos retrace = 0;
  for (int read = 0; read < 140; ++read) {
    for (int i = 0; i < GetParam().period + (read == GetParam().long_wait_at ? 3 : 0); ++i) {
      retrace = kit.clock.next_retrace_start(retrace);
    }
    kit.clock.run_until(retrace + 64'000);  // just after the retrace's end
    kit::Nanos copied = retrace;
    for (int i = 0; i < GetParam().period; ++i) copied = kit.clock.next_retrace_start(copied);
    // Rows are 120 ms long from the start.
    EXPECT_EQ(rows_from_start(kit.info()), (copied + kShown) / (120 * kMs)) << read;
    EXPECT_EQ(kit.captured.size() / 2, static_cast<std::size_t>(kit.clock.now() * 44100 / kSec));
  }
}

INSTANTIATE_TEST_SUITE_P(Periods, CaptureSeen,
                         ::testing::Values(SeenCase{1, -1}, SeenCase{2, -1}, SeenCase{1, 50},
                                           SeenCase{2, 70}));

// Looking ahead for the row changes nothing of the audio.
TEST(CaptureDevice, ReadingAheadKeepsTheAudio) {
  std::vector<std::int16_t> plain;
  {
    KitSession kit(kit::DeviceKind::capture);
    Playing song(stored_show_module());
    kit.clock.run_until(3 * kSec);
    kit.info();
    plain = kit.captured;
  }
  KitSession kit(kit::DeviceKind::capture, nullptr,
                 [](kit::Setup& s) { s.seen_at = [](kit::Nanos t) { return t + 30 * kMs; }; });
  Playing song(stored_show_module());
  for (kit::Nanos t = 0; t < 3 * kSec; t += 14 * kMs) {
    kit.clock.run_until(t);
    kit.info();
  }
  kit.clock.run_until(3 * kSec);
  kit.info();
  EXPECT_EQ(kit.captured, plain);
}

// The listener's volume scales the show's own master volume, which still acts under it.
TEST(MasterVolume, TheListenersVolumeScalesIt) {
  const double full = loudness(64);
  EXPECT_NEAR(loudness(64, 50) / full, 0.5, 0.02);
  EXPECT_NEAR(loudness(32, 50) / full, 0.25, 0.02);
  EXPECT_EQ(loudness(64, 0), 0);
}

int rows_heard_after_pulling_one_second(kit::Nanos latency, kit::Nanos shown = 0,
                                        kit::Nanos behind = 0) {
  ManualOutput out;
  out.delay = latency;
  KitSession kit(kit::DeviceKind::output, &out, [shown](kit::Setup& s) {
    s.seen_at = [shown](kit::Nanos t) { return t + shown; };
  });
  kit.clock.behind = behind;
  EXPECT_EQ(kit::active_device(), kit::DeviceKind::output);
  Playing song(stored_show_module());
  std::vector<std::int16_t> buffer(2 * 441);
  for (int i = 0; i < 100; ++i) out.pull(buffer);
  return rows_from_start(kit.info());
}

// The last pull started at 0.99 s of audio: heard now, or half a second later; the picture
// drawn now is seen at the next retrace (14 ms), or half a second after it.
TEST(OutputDevice, ReportsTheRowHeardWhenThePictureIsSeen) {
  EXPECT_EQ(rows_heard_after_pulling_one_second(0), 8);
  EXPECT_EQ(rows_heard_after_pulling_one_second(500 * kMs), 4);
  EXPECT_EQ(rows_heard_after_pulling_one_second(10 * kSec), 0);
  EXPECT_EQ(rows_heard_after_pulling_one_second(500 * kMs, 500 * kMs), 8);
  EXPECT_EQ(rows_heard_after_pulling_one_second(500 * kMs, 250 * kMs), 6);
  // The sound plays by the wall clock: a clock 250 ms behind its pace draws a picture seen
  // 250 ms sooner after the sound heard now.
  EXPECT_EQ(rows_heard_after_pulling_one_second(500 * kMs, 500 * kMs, 250 * kMs), 6);
}

// A scene that draws every second refresh, read mid-field: its picture goes up 1.5 refreshes
// on (21.4 ms) and stays two (28.5 ms), so its middle is 35.7 ms on. 1.045 s heard: row 8 ends
// at 1.08 s, between the two.
TEST(OutputDevice, HalfwayThroughThePicturesTimeWhenAsked) {
  for (const bool halfway : {false, true}) {
    ManualOutput out;
    out.delay = 5 * kMs;
    KitSession kit(kit::DeviceKind::output, &out, [halfway](kit::Setup& s) {
      s.seen_at = [](kit::Nanos t) { return t; };
      s.seen_halfway = halfway;
    });
    Playing song(stored_show_module());
    std::vector<std::int16_t> buffer(2 * 441);
    for (int i = 0; i < 106; ++i) out.pull(buffer);
    const kit::Nanos refresh = FakeClock::retrace_start(1);
    kit.clock.run_until(refresh / 2);
    kit.info();
    kit.clock.run_until(refresh * 5 / 2);
    kit.info();
    kit.clock.run_until(refresh * 9 / 2);
    EXPECT_EQ(rows_from_start(kit.info()), halfway ? 9 : 8) << halfway;
  }
}

TEST(OutputDevice, UpdateRatesHaveNoEffect) {
  ManualOutput out;
  KitSession kit(kit::DeviceKind::output, &out);
  Playing song(stored_show_module());
  music_set_update_rate(20000);
  std::vector<std::int16_t> buffer(2 * 441);
  for (int i = 0; i < 100; ++i) out.pull(buffer);
  kit.clock.run_until(10 * kSec);
  EXPECT_EQ(rows_from_start(kit.info()), 8);
}

TEST(OutputDevice, FallsBackToSilentWhenNoDeviceAnswers) {
  ManualOutput out;
  out.answers = false;
  KitSession kit(kit::DeviceKind::output, &out);
  EXPECT_EQ(kit::active_device(), kit::DeviceKind::silent);
  Playing song(stored_show_module());
  kit.clock.run_until(1200 * kMs);
  EXPECT_EQ(rows_from_start(kit.info()), 10);
}

// An output that opens, pulls a second of audio and then stops pulling: the music goes on by
// the clock (told once on standard error) and follows the device again when it pulls.
TEST(OutputDevice, KeepsTheMusicGoingWhileTheOutputStopsPulling) {
  ManualOutput out;
  KitSession kit(kit::DeviceKind::output, &out);
  Playing song(stored_show_module());
  std::vector<std::int16_t> buffer(2 * 441);
  for (int i = 0; i < 100; ++i) out.pull(buffer);
  EXPECT_EQ(rows_from_start(kit.info()), 8);
  ::testing::internal::CaptureStderr();
  kit.clock.run_until(150 * kMs);  // shorter than a stall: the device's pace still holds
  EXPECT_EQ(rows_from_start(kit.info()), 8);
  // 0.99 s heard, then the clock: mid-row times, so that the real time the test itself takes
  // (the pulls' own estimate goes on by it) cannot move the row.
  kit.clock.run_until(5100 * kMs);  // 5.94 s heard: row 49
  EXPECT_EQ(rows_from_start(kit.info()), 49);
  kit.clock.run_until(10140 * kMs);  // 10.98 s: row 91
  EXPECT_EQ(rows_from_start(kit.info()), 91);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Music kit: the sound output stopped taking audio; the music goes on by the clock\n");
  // The device resumes where the music has got to and sets the pace again: two seconds of
  // pulls within a moment of the clock.
  out.pull(buffer);
  EXPECT_EQ(rows_from_start(kit.info()), 91);
  for (int i = 0; i < 200; ++i) out.pull(buffer);
  kit.clock.run_until(10150 * kMs);
  EXPECT_EQ(rows_from_start(kit.info()), 108);  // 12.98 s
}

// The latency is the output's at each pull: the latest pull's tells when it is heard.
TEST(OutputDevice, FollowsTheLatencyAsItChanges) {
  ManualOutput out;
  KitSession kit(kit::DeviceKind::output, &out);
  Playing song(stored_show_module());
  std::vector<std::int16_t> buffer(2 * 441);
  for (int i = 0; i < 100; ++i) out.pull(buffer);
  EXPECT_EQ(rows_from_start(kit.info()), 8);  // 0.99 s heard
  out.delay = 500 * kMs;
  out.pull(buffer);
  for (int i = 0; i < 100; ++i) out.pull(buffer);
  EXPECT_EQ(rows_from_start(kit.info()), 12);  // 2.0 s pulled, 1.5 s of it heard
}

// A sound server that takes its time over the first pulls: nothing of the music is passed
// over, what is reported heard waits for it, and no stall is told; an output that never pulls
// at all is one after a few seconds.
TEST(OutputDevice, ASlowStartIsNoStall) {
  std::vector<std::int16_t> buffer(2 * 1024);
  {
    ManualOutput out;
    KitSession kit(kit::DeviceKind::output, &out);
    Playing song(stored_show_module());
    ::testing::internal::CaptureStderr();
    kit.clock.run_until(100 * kMs);
    EXPECT_EQ(rows_from_start(kit.info()), 0);  // nothing pulled, nothing heard
    out.pull(buffer);
    kit.clock.run_until(1500 * kMs);
    EXPECT_EQ(rows_from_start(kit.info()), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::vector<std::int16_t> piece(2 * 441);
    for (int i = 0; i < 100; ++i) out.pull(piece);
    kit.clock.run_until(1600 * kMs);
    EXPECT_EQ(rows_from_start(kit.info()), 8);  // 1.01 s of the music from its start
  }
  ManualOutput out;
  KitSession kit(kit::DeviceKind::output, &out);
  Playing song(stored_show_module());
  ::testing::internal::CaptureStderr();
  kit.clock.run_until(3540 * kMs);
  EXPECT_EQ(rows_from_start(kit.info()), 29);  // by the clock from the start
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Music kit: the sound output stopped taking audio; the music goes on by the clock\n");
}

// The music keeps to the clock as on the capture device: the first module plays from
// music_init's moment (opening the output and relinking are no part of the show), a later one
// from its own; on frames after any the output has already taken. The lag tells how far the
// sound heard is behind the clock's pictures. The pulls stand for the audio thread, heard at
// once or 300 ms on.
TEST(OutputDevice, TheMusicKeepsToTheClockAsOnTheCaptureDevice) {
  constexpr kit::Nanos kTolerance = 100 * kMs;  // the steady time the test itself takes
  for (const kit::Nanos delay : {kit::Nanos{0}, 300 * kMs}) {
    ManualOutput out;
    KitSession kit(kit::DeviceKind::output, &out);
    std::vector<std::int16_t> buffer(2 * 441);
    for (int i = 0; i < 10; ++i) out.pull(buffer);  // 0.1 s of silence
    kit.clock.run_until(550 * kMs);
    EXPECT_FALSE(kit::sound_lag(0)) << "no module plays";
    out.delay = delay;
    {
      Playing song(stored_show_module());              // from frame 4410, clock time 0
      for (int i = 0; i < 100; ++i) out.pull(buffer);  // to 1.1 s; the latest pull's start heard
      // 0.99 s of the music heard, or 0.69 s.
      EXPECT_EQ(rows_from_start(kit.info()), delay == 0 ? 8 : 5) << delay;
      const std::optional<kit::Nanos> early = kit::sound_lag(0);
      ASSERT_TRUE(early);
      EXPECT_LE(std::abs(*early - (550 * kMs - 990 * kMs + delay)), kTolerance) << delay;
      kit.clock.run_until(990 * kMs - delay);
      EXPECT_LE(std::abs(*kit::sound_lag(0)), kTolerance) << delay;
      EXPECT_LE(std::abs(*kit::sound_lag(20 * kMs) + 20 * kMs), kTolerance) << delay;
      kit::pause_output(true);
      EXPECT_FALSE(kit::sound_lag(0)) << "paused";
      kit::pause_output(false);
    }
    kit.clock.run_until(2000 * kMs);
    Playing again(stored_show_module());             // from frame 92610: clock time 2 s
    for (int i = 0; i < 150; ++i) out.pull(buffer);  // to 2.6 s of audio
    // 0.49 s of the music heard, or 0.19 s.
    EXPECT_EQ(rows_from_start(kit.info()), delay == 0 ? 4 : 1) << delay;
  }
}

// An output whose own thread pulls audio as fast as it can, as a host's audio thread does.
class ThreadedOutput final : public kit::AudioOutput {
 public:
  std::atomic<std::uint64_t> frames{0};
  bool open(int, std::function<void(std::span<std::int16_t>)> pull) override {
    running_ = true;
    thread_ = std::thread([this, pull] {
      std::vector<std::int16_t> buffer(2 * 441);
      while (running_) {
        pull(buffer);
        frames += 441;
        std::this_thread::yield();
      }
    });
    return true;
  }
  void close() override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  kit::Nanos latency() const override { return 0; }
  void set_paused(bool) override {}  // the test never pauses it

 private:
  std::atomic<bool> running_{false};
  std::thread thread_;
};

TEST(OutputDevice, TheAudioThreadAndTheMainThreadShareThePlayer) {
  ThreadedOutput out;
  KitSession kit(kit::DeviceKind::output, &out);
  Playing song(stored_show_module());
  const std::uint64_t start = out.frames;
  int last = 0;
  while (out.frames < start + 2 * 44100) {
    music_set_master_volume(static_cast<std::uint8_t>(out.frames % 65));
    const int rows = rows_from_start(kit.info());
    EXPECT_GE(rows, last);  // what is heard never goes back
    last = rows;
  }
  EXPECT_GE(rows_from_start(kit.info()), 8);
}

TEST(ScriptedInformation, EachCallAsksTheSource) {
  KitSession kit(kit::DeviceKind::silent);
  int calls = 0;
  music_script_information([&] {
    ++calls;
    MusicInfo i;
    i.position = static_cast<std::uint16_t>(calls);
    i.row = 41;
    return i;
  });
  EXPECT_EQ(kit.info().position, 1);
  EXPECT_EQ(kit.info().position, 2);
  EXPECT_EQ(kit.info().row, 41);
}

}  // namespace
}  // namespace glimbor::testing
