#pragma once
// The key reader: reads the keyboard's bytes from a descriptor (standard input in the
// program), decodes them with the monotonic clock's time, and hands out one key per call.

#include <functional>
#include <optional>

#include "terminal/key_decoder.h"

namespace splintra::terminal {

class KeyReader {
 public:
  // Reads from inputFd, which is not changed (no flags are set on it). While waiting it
  // also watches wakeFd (-1: none), and calls onWake each time that descriptor is readable;
  // onWake must drain it (the session's serviceSignals() does). Without onWake the reader
  // drains wakeFd itself.
  explicit KeyReader(int inputFd, int wakeFd = -1, std::function<void()> onWake = {});

  // Blocks until the next key and returns it. Keys typed ahead come first, in order. When
  // the input has ended (end of file, hang-up, or a read error) the keys still pending are
  // returned, then nullopt, and nullopt on every later call.
  std::optional<Key> next();

  bool ended() const { return ended_; }

 private:
  // Reads what is there; false when the input has ended.
  [[nodiscard]] bool readInput();
  void serviceWake();

  int inputFd_;
  int wakeFd_;
  std::function<void()> onWake_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

// Milliseconds of the monotonic clock.
std::int64_t monotonicMs();

}  // namespace splintra::terminal
