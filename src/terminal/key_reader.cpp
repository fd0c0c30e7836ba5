/*
 * Turns the bytes of a descriptor into keys, one per call. next() hands out what the decoder
 * already holds; otherwise it waits in poll() for input, for the wake descriptor or for the
 * decoder's deadline, and tries again. Bytes are stamped with the same clock the deadlines are
 * measured against. Once ended_ is set the decoder has been finished, and the keys left in it come
 * out before nullopt.
 */
#include "terminal/key_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace splintra::terminal {

namespace {

constexpr std::size_t kReadSize = 4096;

}  // namespace

std::int64_t monotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

KeyReader::KeyReader(int inputFd, int wakeFd, std::function<void()> onWake)
    : inputFd_(inputFd), wakeFd_(wakeFd), onWake_(std::move(onWake)) {}

std::optional<Key> KeyReader::next() {
  for (;;) {
    if (auto key = decoder_.take()) return key;
    if (ended_) return std::nullopt;

    int timeoutMs = -1;
    if (const auto due = decoder_.deadline()) {
      // A deadline already past gives a timeout of 0, so poll() looks without waiting; with no
      // deadline, -1 waits for as long as it takes.
      const std::int64_t wait = *due - monotonicMs();
      timeoutMs = wait <= 0 ? 0 : static_cast<int>(wait);
    }
    pollfd fds[2] = {{inputFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const nfds_t count = wakeFd_ >= 0 ? 2 : 1;
    const int ready = ::poll(fds, count, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      ended_ = true;
      decoder_.finish();
      continue;
    }
    if (count == 2) {
      if ((fds[1].revents & POLLIN) != 0) {
        serviceWake();
      } else if (fds[1].revents != 0) {
        wakeFd_ = -1;  // closed or broken: nothing will come from it any more
      }
    }
    const bool inputGone = (fds[0].revents & POLLNVAL) != 0;
    // A hang-up still goes through read(), since a pipe can hold bytes after its writer has
    // closed; the end is then seen when read() returns 0.
    if (fds[0].revents != 0 && (inputGone || !readInput())) {
      ended_ = true;
      decoder_.finish();
      continue;
    }
    decoder_.poll(monotonicMs());
  }
}

bool KeyReader::readInput() {
  char buffer[kReadSize];
  const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), monotonicMs());
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  return false;  // end of file, or the terminal is gone
}

void KeyReader::serviceWake() {
  if (onWake_) {
    onWake_();
    return;
  }
  char sink[64];
  if (::read(wakeFd_, sink, sizeof sink) == 0) wakeFd_ = -1;
}

}  // namespace splintra::terminal
