// Descriptors 0-2 kept from being taken by the program's own files.
#include "host/common/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>

namespace glimbor::host {

void open_missing_standard_streams() {
  constexpr std::array kStreams{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  for (const int fd : kStreams) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    // open() takes the lowest free descriptor: this one, as those below it are open.
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

}  // namespace glimbor::host
