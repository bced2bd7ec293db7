// Telling whether two outputs name one file.
#include "host/common/output_clash.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>

namespace glimbor::host {

namespace {
constexpr std::string_view kFramePrefix = "frame_";
constexpr std::string_view kFrameSuffix = ".png";
constexpr std::size_t kFrameDigits = 6;  // at least: frame_000042.png

// A picture name the frames folder writes.
bool is_frame_name(const std::string& name) {
  // The length test comes first so that the subtractions below cannot wrap: the shortest name
  // accepted has 6 + 6 + 4 = 16 characters.
  if (name.size() < kFramePrefix.size() + kFrameDigits + kFrameSuffix.size() ||
      name.compare(0, kFramePrefix.size(), kFramePrefix) != 0 ||
      name.compare(name.size() - kFrameSuffix.size(), kFrameSuffix.size(), kFrameSuffix) != 0) {
    return false;
  }
  // Longer numbers pass as well: frame_1000000.png has seven digits.
  for (std::size_t i = kFramePrefix.size(); i < name.size() - kFrameSuffix.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(name[i])) == 0) return false;
  }
  return true;
}

std::string parent_of(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  // A bare name such as x.png has an empty parent, which stat would reject; "." lets same_file
  // compare its folder.
  return parent.empty() ? "." : parent;
}

std::string described(const NamedOutput& o) {
  return o.option + " " + o.path;
}
}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    // stat follows symbolic links, so links, hard links and different spellings of one file all
    // match here.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  std::error_code ea;
  std::error_code eb;
  // weakly_canonical follows links in the part of the path that exists and tidies the rest, so
  // ./a.wav and a.wav match before either is created.
  const auto ra = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const auto rb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  // A path that cannot be resolved counts as different.
  return !ea && !eb && ra == rb;
}

std::string output_clash(const std::vector<NamedOutput>& outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // Starting at i + 1 compares each pair once and no output with itself.
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      const NamedOutput& a = outputs[i];
      const NamedOutput& b = outputs[j];
      bool clash = same_file(a.path, b.path);
      // A file among the folder's pictures.
      for (const auto& [folder, file] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        // Both orders are tried, since either output may be the folder. The file need not exist:
        // its name and its parent folder decide.
        if (folder->kind == OutputKind::frames_folder && file->kind == OutputKind::file &&
            is_frame_name(std::filesystem::path(file->path).filename().string()) &&
            same_file(folder->path, parent_of(file->path))) {
          clash = true;
        }
      }
      if (clash) return described(a) + " and " + described(b) + " name the same file";
    }
  }
  return {};
}

}  // namespace glimbor::host
