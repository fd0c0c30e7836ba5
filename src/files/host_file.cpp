#include "files/host_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace splintra::files {

namespace {

FileKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Other;
}

}  // namespace

UniqueFd openForReading(const std::string& path, bool waiting, int& error) {
  const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (waiting ? 0 : O_NONBLOCK);
  UniqueFd fd(::open(path.c_str(), flags));
  // Read straight after the open, before another call can change errno.
  error = fd ? 0 : errno;
  return fd;
}

int kindOf(int fd, FileKind& kind, FileKey* key) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  kind = kindOfMode(st.st_mode);
  // Device and inode together identify a file, whichever path led to it.
  if (key != nullptr) *key = FileKey{st.st_dev, st.st_ino};
  return 0;
}

FileKind kindAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return FileKind::Other;
  return kindOfMode(st.st_mode);
}

void makeBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  // F_SETFL replaces the status flags as a whole, so the ones in force are read first and only
  // O_NONBLOCK is taken out.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int waitForWriter(int fd) {
  // A reader that opened the pipe before any writer is told of no hang-up until a writer
  // has come, so this waits for the first one.
  pollfd wait{fd, POLLIN, 0};
  while (::poll(&wait, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int enterFolder(const std::string& folder) {
  return ::chdir(folder.c_str()) == 0 ? 0 : errno;
}

std::string firstMissingFolder(const std::string& path) {
  // Each part that ends before a slash, from the first; a part that is only slashes or
  // the path's root stands for a folder that is there.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (path[slash - 1] == '/') continue;
    std::string part = path.substr(0, slash);
    struct stat status {};
    if (::stat(part.c_str(), &status) != 0 && errno == ENOENT) return part;
  }
  return path;
}

int currentFolderWritable() {
  // Making an entry in a folder needs search permission as well as write permission.
  return ::access(".", W_OK | X_OK) == 0 ? 0 : errno;
}

std::string currentFolderPath() {
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return ".";
  return cwd;
}

}  // namespace splintra::files
