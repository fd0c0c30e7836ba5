#include "terminal/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace splintra::terminal {

void printMessage(std::string_view message) {
  // Standard error is unbuffered: one call is one write, and nothing is allocated, which
  // matters on the way out after memory ran out.
  std::fprintf(stderr, "splintra: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

bool printOutput(std::string_view text) {
  const bool written =
      text.empty() || std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  const int error = errno;
  printMessage(std::string("write error: ") + std::strerror(error));
  return false;
}

}  // namespace splintra::terminal
