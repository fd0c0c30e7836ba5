/*
 * Sets up an inotify watch on construction, then reads its events until one carries the wanted
 * name. Events queue from construction on, so the watch must exist before the file is created;
 * entries already present are not reported. A rename into the directory counts as a creation.
 */
#include "testing/creation_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace splintra::test {

CreationWatch::CreationWatch(const std::string& directory)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ && ::inotify_add_watch(fd_.get(), directory.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
    fd_.reset();
  }
}

bool CreationWatch::waitFor(const std::string& name, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  alignas(inotify_event) char buffer[16 * 1024];
  while (fd_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_.get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
    for (ssize_t at = 0; n > 0 && at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && name == event->name) return true;
      // Records vary in size: len counts the name bytes after the header, padding included.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

}  // namespace splintra::test
