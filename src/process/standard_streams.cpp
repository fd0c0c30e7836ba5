#include "process/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "process/error_vocabulary.h"

namespace splintra::process {

void holdStandardDescriptors() {
  // One look at all three: a closed one is POLLNVAL.
  pollfd streams[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  if (::poll(streams, 3, 0) < 0) return;
  for (int fd = 0; fd <= 2; ++fd) {
    if ((streams[fd].revents & POLLNVAL) == 0) continue;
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
  // Straight to the descriptor: stdio would first ask what standard output is and give it a
  // buffer, for text that is written at once all the same.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      printMessage("write error", n < 0 ? errno : EIO);
      return false;
    }
  }
  return true;
}

}  // namespace splintra::process
