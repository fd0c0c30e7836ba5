#include "process/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "process/error_vocabulary.h"

namespace splintra::process {

void holdStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: those below it are held already.
    const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

void printMessage(std::string_view message) {
  // Standard error is unbuffered: one call is one write, and nothing is allocated, which
  // matters on the way out after memory ran out.
  std::fprintf(stderr, "splintra: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

void printMessage(std::string_view what, int errorNumber) {
  const std::string_view words = systemWords(errorNumber);
  std::fprintf(stderr, "splintra: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(words.size()), words.data());
  std::fflush(stderr);
}

bool printOutput(std::string_view text) {
  const bool written =
      text.empty() || std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  const int error = errno;
  printMessage("write error", error);
  return false;
}

}  // namespace splintra::process
