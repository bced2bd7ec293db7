// How a headless run's outputs end: files that appear only when complete, the capture's fade
// at an early stop, the outputs finished when the process leaves through the kit's error exit,
// the stop signals, and the progress line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "host/common/atomic_output.h"
#include "host/common/escape_control.h"
#include "host/common/fade_tail.h"
#include "host/headless/headless.h"
#include "host/headless/progress.h"
#include "kit/kit.h"

namespace glimbor::host {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test.
class Folder {
 public:
  explicit Folder(const std::string& name)
      : path_(fs::temp_directory_path() /
              ("glimbor_outputs_" + std::to_string(::getpid()) + "_" + name)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  fs::path path_;
};

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::uint32_t le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

TEST(AtomicOutput, TheTargetChangesOnlyWhenCommitted) {
  Folder dir("commit");
  const std::string target = dir / "out.txt";
  write_text(target, "old");
  std::string error;
  {
    AtomicOutput out;
    ASSERT_TRUE(out.open(target, error)) << error;
    out.write("new, half");
    EXPECT_EQ(read_text(target), "old");
  }  // dropped unfinished: the old contents stay, the temporary file goes
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(read_text(target), "old");

  AtomicOutput out;
  ASSERT_TRUE(out.open(target, error)) << error;
  out.write("new");
  ASSERT_TRUE(out.commit(error)) << error;
  EXPECT_EQ(read_text(target), "new");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.txt"});
}

TEST(AtomicOutput, RefusesWhatCannotBeWrittenWithTheReason) {
  Folder dir("refuse");
  std::string error;
  AtomicOutput out;
  EXPECT_FALSE(out.open("/dev/null", error));  // a device is not replaced
  EXPECT_EQ(error, "cannot write /dev/null: not a regular file");
  EXPECT_TRUE(fs::exists("/dev/null"));
  EXPECT_FALSE(out.open(dir / "missing/out.txt", error));
  EXPECT_EQ(error, "cannot write " + (dir / "missing/out.txt") + ": No such file or directory");
  fs::create_directory(dir / "folder");
  EXPECT_FALSE(out.open(dir / "folder", error));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"folder"});
}

// A write error (here a stream that cannot be written) fails the commit with its reason and
// leaves the target as it was.
TEST(AtomicOutput, AFailedWriteRemovesThePartialFile) {
  Folder dir("failed");
  const std::string target = dir / "out.txt";
  write_text(target, "old");
  std::string error;
  AtomicOutput out;
  ASSERT_TRUE(out.open(target, error)) << error;
  out.write("something");
  out.fail(ENOSPC);
  EXPECT_FALSE(out.write("more"));
  EXPECT_FALSE(out.commit(error));
  EXPECT_EQ(error, "cannot write " + target + ": No space left on device");
  EXPECT_EQ(read_text(target), "old");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.txt"});
}

// What was at the target stays what it was in kind: its permissions and owner, the link that
// led to it (the file it points to is written), the other names of a hard-linked file.
TEST(AtomicOutput, KeepsWhatTheTargetWas) {
  Folder dir("keeps");
  std::string error;
  const auto commit_text = [&](const std::string& path, const std::string& text) {
    AtomicOutput out;
    ASSERT_TRUE(out.open(path, error)) << error;
    out.write(text);
    ASSERT_TRUE(out.commit(error)) << error;
  };
  const std::string secret = dir / "secret.txt";
  write_text(secret, "old");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  constexpr uid_t kSomeoneElse = 65534;  // only root may give the file away
  const bool given_away = ::chown(secret.c_str(), kSomeoneElse, kSomeoneElse) == 0;
  commit_text(secret, "new");
  EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_text(secret), "new");
  struct stat owner {};
  ASSERT_EQ(::stat(secret.c_str(), &owner), 0);
  if (given_away) {
    EXPECT_EQ(owner.st_uid, kSomeoneElse);
  }

  const std::string target = dir / "target.txt";
  const std::string link = dir / "link.txt";
  write_text(target, "old");
  fs::create_symlink("target.txt", link);
  commit_text(link, "through the link");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_text(target), "through the link");
  fs::create_symlink("made.txt", dir / "dangling.txt");  // its target is made
  commit_text(dir / "dangling.txt", "made");
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
  EXPECT_EQ(read_text(dir / "made.txt"), "made");

  const std::string first = dir / "first.txt";
  const std::string second = dir / "second.txt";
  write_text(first, "old");
  fs::create_hard_link(first, second);
  commit_text(second, "both names");
  EXPECT_EQ(read_text(first), "both names");
  EXPECT_EQ(fs::hard_link_count(first), 2u);
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"dangling.txt", "first.txt", "link.txt", "made.txt",
                                      "second.txt", "secret.txt", "target.txt"}));
}

// The temporary name adds its own characters: a target whose name is legal but long gets a
// shortened temporary name, unique all the same.
TEST(AtomicOutput, ALongLegalNameIsWritten) {
  Folder dir("long");
  const std::string target = dir / std::string(245, 'n');
  std::string error;
  AtomicOutput out;
  ASSERT_TRUE(out.open(target, error)) << error;
  out.write("long");
  ASSERT_TRUE(out.commit(error)) << error;
  EXPECT_EQ(read_text(target), "long");
  const std::string a = temporary_name_for("d/" + std::string(255, 'n'), 123456, 7, 255);
  const std::string b = temporary_name_for("d/" + std::string(255, 'n'), 123456, 8, 255);
  EXPECT_EQ(fs::path(a).filename().string().size(), 255u);
  EXPECT_NE(a, b);
  EXPECT_EQ(temporary_name_for("d/h.txt", 42, 3, 255), "d/.h.txt.42.3.tmp");
}

std::vector<std::int16_t> ramp_audio(std::size_t frames) {
  std::vector<std::int16_t> v(frames * 2);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>(1000 + i % 3000);
  return v;
}

std::vector<std::int16_t> through_tail(const std::vector<std::int16_t>& audio,
                                       std::size_t chunk_frames, bool fade) {
  std::vector<std::int16_t> out;
  FadeTail tail(
      44100, [&](std::span<const std::int16_t> s) { out.insert(out.end(), s.begin(), s.end()); });
  for (std::size_t at = 0; at < audio.size(); at += 2 * chunk_frames) {
    const std::size_t n = std::min(audio.size() - at, 2 * chunk_frames);
    tail.push(std::span<const std::int16_t>(audio).subspan(at, n));
  }
  tail.finish(fade);
  return out;
}

TEST(FadeTail, PassesTheAudioUnchangedUnlessTheCaptureStopsEarly) {
  const auto audio = ramp_audio(5000);
  for (std::size_t chunk :
       {std::size_t{1}, std::size_t{100}, std::size_t{441}, std::size_t{5000}}) {
    EXPECT_EQ(through_tail(audio, chunk, false), audio) << chunk;
  }
  // 10 ms at 44100 Hz: the last 441 frames fall linearly to silence, nothing before changes.
  const auto faded = through_tail(audio, 128, true);
  ASSERT_EQ(faded.size(), audio.size());
  const std::size_t fade_from = 2 * (5000 - 441);
  EXPECT_TRUE(std::equal(audio.begin(), audio.begin() + fade_from, faded.begin()));
  EXPECT_EQ(faded[fade_from], audio[fade_from] * 440 / 441);
  EXPECT_EQ(faded[faded.size() - 4], audio[audio.size() - 4] * 1 / 441);
  EXPECT_EQ(faded[faded.size() - 2], 0);
  EXPECT_EQ(faded[faded.size() - 1], 0);
  for (std::size_t i = fade_from + 2; i < faded.size(); ++i) {
    EXPECT_LE(std::abs(faded[i]), std::abs(audio[i])) << i;
  }
  // A capture shorter than the fade fades as a whole.
  const auto short_audio = ramp_audio(10);
  const auto short_faded = through_tail(short_audio, 3, true);
  EXPECT_EQ(short_faded.front(), short_audio.front() * 9 / 10);
  EXPECT_EQ(short_faded.back(), 0);
}

// The music kit's error exit ends the process inside the show; the outputs are finished all
// the same: the WAV's header gives the size of the audio written, the summary is written.
TEST(HeadlessOutputsDeathTest, TheKitsErrorExitFinishesTheOutputs) {
  Folder dir("kit_error");
  Options options;
  options.headless = true;
  options.hashes_file = dir / "h.txt";
  options.wav_file = dir / "a.wav";
  options.json_file = dir / "s.json";
  EXPECT_EXIT(
      {
        kit::Limits limits;
        limits.kit_memory = 16;  // the module cannot be relinked
        kit::set_limits(limits);
        run_headless(options);
      },
      ::testing::ExitedWithCode(1),
      "Music kit error: Out of memory(.|\n)*these hold what ran until then: .*h.txt .*a.wav "
      ".*s.json");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.wav", "h.txt", "s.json"}));
  const std::string wav = read_text(dir / "a.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(le32(wav, 40), wav.size() - 44);
  EXPECT_EQ(read_text(dir / "s.json").rfind("{\"scenes\": [", 0), 0u);

  // Before --start nothing was captured: the targets stay as they were.
  for (const char* name : {"a.wav", "h.txt", "s.json"}) write_text(dir / name, "KEEP");
  options.start = ShowPoint{std::nullopt, 100'000'000'000};
  EXPECT_EXIT(
      {
        kit::Limits limits;
        limits.kit_memory = 16;
        kit::set_limits(limits);
        run_headless(options);
      },
      ::testing::ExitedWithCode(1), "Music kit error: Out of memory");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.wav", "h.txt", "s.json"}));
  for (const char* name : {"a.wav", "h.txt", "s.json"}) EXPECT_EQ(read_text(dir / name), "KEEP");
}

// A closed terminal (SIGHUP) ends the show like SIGTERM: through Escape held, not by the signal.
// Relinking decodes the module's samples in place: a second run in one process (a seek, a
// program built on the library) must still hear the stored samples, not them decoded twice.
TEST(HeadlessOutputs, ASecondRunInOneProcessPlaysTheSameShow) {
  Folder dir("second_run");
  std::string wav[2];
  std::string hashes[2];
  for (int run = 0; run < 2; ++run) {
    Options options;
    options.headless = true;
    options.wav_file = dir / "a.wav";
    options.hashes_file = dir / "h.txt";
    options.until = ShowPoint{std::nullopt, 2'000'000'000};
    ASSERT_EQ(run_headless(options), 0);
    wav[run] = read_text(dir / "a.wav");
    hashes[run] = read_text(dir / "h.txt");
  }
  ASSERT_GT(wav[0].size(), 44u + 4 * 44100u);
  EXPECT_TRUE(wav[0] == wav[1]);
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(StopSignalsDeathTest, HangupAsksTheShowToStop) {
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
    EXPECT_EXIT(
        {
          install_stop_signals();
          std::raise(signal);
          EscapeControl escape([](std::uint8_t) {}, std::nullopt, std::nullopt);
          escape.at_frame(pc::Frame{});
          std::exit(stop_requested() && escape.held() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << signal;
  }
}

TEST(Progress, GoesByShowTimeWithTheTimeLeft) {
  // 49 of 196 s shown in 2 s of wall time: a quarter of the bar, 147 s of show at 24.5x.
  EXPECT_EQ(progress_line(49, 196, 2),
            "\r[#######.......................]   49.0 / 196.0 s of show, 6.0 s left, 24.5x\033[K");
  EXPECT_NE(progress_line(10, 190, 10).find("3:00 min left"), std::string::npos);
  EXPECT_NE(progress_line(0, 196, 0).find("? left"), std::string::npos);
  EXPECT_NE(progress_line(250, 196, 1).find("[##############################]"), std::string::npos);
}

// The expected part of a run: the whole show on each device (as a run measures it, with its
// scenes' starts), or the range and the limit that end it first.
TEST(Progress, ExpectsTheShowsOwnLengthAndRanges) {
  Folder dir("lengths");
  for (bool silent : {false, true}) {
    Options options;
    options.headless = true;
    options.no_sound = silent;
    options.json_file = dir / "s.json";
    ASSERT_EQ(run_headless(options), 0);
    const std::string json = read_text(dir / "s.json");
    const std::size_t at = json.find("\"show_seconds\": ");
    ASSERT_NE(at, std::string::npos);
    const double measured = std::stod(json.substr(at + 16));
    EXPECT_NEAR(expected_span(options).to, measured, 0.5) << silent;
    EXPECT_EQ(expected_span(options).from, 0);
    std::size_t step = 0;
    for (std::size_t pos = json.find("\"first_frame\": "); pos != std::string::npos;
         pos = json.find("\"first_frame\": ", pos + 1), ++step) {
      const double first = std::stod(json.substr(pos + 15)) * pc::kDotsPerRefresh / pc::kDotClockHz;
      EXPECT_NEAR(step_start_seconds(step, silent), first, 0.01) << step << " " << silent;
    }
    EXPECT_EQ(step, 7u);
  }
  const auto span = [](std::vector<const char*> args) {
    args.insert(args.begin(), "glimbor");
    Options options;
    std::ostringstream out, err;
    EXPECT_FALSE(parse_options(static_cast<int>(args.size()), args.data(), options, out, err))
        << err.str();
    const ShowSpan s = expected_span(options);
    return std::make_pair(s.from, s.to);
  };
  using Span = std::pair<double, double>;
  EXPECT_EQ(span({"--headless", "--max-seconds", "12.5"}), Span(0, 12.5));
  EXPECT_EQ(span({"--headless", "--until", "60"}), Span(0, 60));
  EXPECT_EQ(span({"--headless", "--start", "150"}), Span(150, 195.9));
  EXPECT_EQ(span({"--headless", "--start", "100", "--until", "105"}), Span(100, 105));
  EXPECT_EQ(span({"--headless", "--start", "cube", "--until", "credits"}), Span(23.53, 66.36));
  EXPECT_EQ(span({"--headless", "--start", "cube", "--max-seconds", "30"}), Span(23.53, 30));
  EXPECT_EQ(span({"--headless", "--start", "300"}), Span(195.9, 195.9));
  const Span silent = span({"--headless", "--no-sound", "--start", "credits"});
  EXPECT_EQ(silent, Span(37.84, 118.3));
  EXPECT_NEAR(span({"--headless", "--escape-at", "701"}).second, 10.002, 0.001);
}

}  // namespace
}  // namespace glimbor::host
