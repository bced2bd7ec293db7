// PNG pictures are written beside their target and renamed into place: what a failure leaves,
// which targets are refused, and what a success leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/common/png_writer.h"

namespace glimbor::host {
namespace {

namespace fs = std::filesystem;

class PngFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("glimbor_output_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // The names in the folder: no temporary file may stay behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  const std::vector<std::uint8_t> picture_ = std::vector<std::uint8_t>(64 * 64 * 3, 77);
};

TEST_F(PngFileTest, AFailedWriteLeavesTheTargetAsItWas) {
  const fs::path target = folder_ / "shot.png";
  write(target, "the picture before");
  // Files may not grow past 100 bytes: the PNG cannot be written.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Noise does not compress: the write fails inside the encoder, not only at the end.
  std::vector<std::uint8_t> noise(256 * 256 * 3);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7919);
  std::string error;
  const bool written = write_png(target.string(), noise, 256, 256, error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "cannot write " + target.string() + ": File too large");
  EXPECT_EQ(read(target), "the picture before");
  EXPECT_EQ(entries(), std::vector<std::string>{"shot.png"});
}

TEST_F(PngFileTest, RefusesTargetsThatAreNotRegularFiles) {
  const fs::path fifo = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path sub = folder_ / "sub";
  fs::create_directory(sub);
  for (const std::string& target : {fifo.string(), sub.string(), std::string("/dev/null")}) {
    std::string error;
    EXPECT_FALSE(write_png(target, picture_, 64, 64, error)) << target;
    EXPECT_EQ(error, "cannot write " + target + ": not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(sub));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"pipe", "sub"}));
}

TEST_F(PngFileTest, ReplacesTheTargetWhole) {
  const fs::path target = folder_ / "shot.png";
  write(target, "the picture before, longer than the picture that replaces it");
  std::string error;
  ASSERT_TRUE(write_png(target.string(), picture_, 64, 64, error)) << error;
  const std::string png = read(target);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
  EXPECT_EQ(entries(), std::vector<std::string>{"shot.png"});
  // A new file gets the permissions the umask allows, as any new file.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(write_png((folder_ / "new.png").string(), picture_, 64, 64, error)) << error;
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((folder_ / "new.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace glimbor::host
