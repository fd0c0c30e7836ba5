#include "process/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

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

namespace {

// Writes bytes to standard error, as far as it takes them; what cannot be written is
// dropped: standard error has nowhere to report to.
void writeAllToStandardError(const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(STDERR_FILENO, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

// The pieces on standard error as one write (a line longer than the buffer in a few),
// gathered on the stack: nothing is allocated, which matters on the way out after memory
// ran out.
void writeToStandardError(std::initializer_list<std::string_view> pieces) {
  char line[4096];
  std::size_t used = 0;
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      if (used == sizeof line) {
        writeAllToStandardError(line, used);
        used = 0;
      }
      const std::size_t take = std::min(piece.size(), sizeof line - used);
      std::memcpy(line + used, piece.data(), take);
      used += take;
      piece.remove_prefix(take);
    }
  }
  writeAllToStandardError(line, used);
}

}  // namespace

void printMessage(std::string_view message) {
  writeToStandardError({"splintra: ", message, "\n"});
}

void printMessage(std::string_view what, int errorNumber) {
  writeToStandardError({"splintra: ", what, ": ", systemWords(errorNumber), "\n"});
}

void printError(std::string_view text) {
  writeToStandardError({text});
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
