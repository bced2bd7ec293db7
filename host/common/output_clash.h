// Outputs of one run that would land in one file: the last written would silently win.
#pragma once

#include <string>
#include <vector>

namespace glimbor::host {

enum class OutputKind {
  file,           // one file
  frames_folder,  // a folder of frame_NNNNNN.png pictures
};

struct NamedOutput {
  std::string option;  // as the command line names it: "--hashes"
  std::string path;
  OutputKind kind = OutputKind::file;
};

// Whether two names reach one file: by device and inode where both exist, by the path with
// its links followed otherwise.
bool same_file(const std::string& a, const std::string& b);

// The first two outputs that name one file (a frames folder names its pictures), as
// "--hashes x and --json x name the same file"; empty when every output has a file of its own.
std::string output_clash(const std::vector<NamedOutput>& outputs);

}  // namespace glimbor::host
