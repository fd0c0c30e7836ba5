/*
 * Writes, reads and inspects files for tests. The content helpers work on raw descriptors and turn
 * errors into exceptions through fail; readFile is built on readFileIfPresent, which tells a
 * missing file from other errors. The directory helpers use std::filesystem, whose own exceptions
 * pass through.
 */
#include "testing/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "files/unique_fd.h"
#include "process/error_vocabulary.h"

namespace splintra::test {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(process::withSystemWords("cannot " + what + " " + path, error));
}

}  // namespace

void writeFile(const std::string& path, std::string_view content) {
  files::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd) fail("write", path, errno);
  std::size_t done = 0;
  // One write may take only part of the content, so done moves on by what was accepted and the
  // rest is offered again.
  while (done < content.size()) {
    const ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so EIO stands in for it.
      fail("write", path, n < 0 ? errno : EIO);
    }
    done += static_cast<std::size_t>(n);
  }
  // Closed by hand because some file systems report a failed write only at close, and a destructor
  // could not pass that on.
  if (const int error = fd.close(); error != 0) fail("write", path, error);
}

std::optional<std::string> readFileIfPresent(const std::string& path) {
  files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return std::nullopt;
    fail("read", path, errno);
  }
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      fail("read", path, errno);
    }
  }
  return content;
}

std::string readFile(const std::string& path) {
  auto content = readFileIfPresent(path);
  if (!content) fail("read", path, ENOENT);
  return std::move(*content);
}

std::vector<std::string> entriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int openDescriptorCount() {
  // The count includes the descriptor the iterator itself holds on /proc/self/fd, so it suits
  // comparing two calls.
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace splintra::test
