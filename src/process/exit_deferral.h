#pragma once
// A hold on the program's end: while one is engaged, a signal that would end the program is
// kept until the last hold is released. A page file holds one for as long as it is open, so
// whatever happens meanwhile (a frame drawn, the signals looked at) never leaves a page
// half-written. It costs no system call: the holds are a count in memory, which a signal
// handler reads.
//
// Two ways of acting on a kept signal, one per form of the program:
//   - the screen program's signal handling asks held() at its frames and ends the program
//     at the first frame after the last hold is released;
//   - a handler that ends the program at once (the command line's) calls deferIfHeld()
//     first: while a hold is engaged the signal is noted and the handler returns, and the
//     release of the last hold raises it again, when the handler finds nothing held.
//
// One thread: the count is changed only outside handlers. A hold is moved with the file that
// owns it; the one moved from is released.

#include <csignal>
#include <utility>

namespace splintra::process {

class ExitDeferral {
 public:
  ExitDeferral() noexcept = default;  // not engaged
  static ExitDeferral engaged() noexcept {
    ExitDeferral hold;
    hold.engage();
    return hold;
  }
  ExitDeferral(ExitDeferral&& other) noexcept : engaged_(std::exchange(other.engaged_, false)) {}
  ExitDeferral& operator=(ExitDeferral&& other) noexcept {
    if (this != &other) {
      release();
      engaged_ = std::exchange(other.engaged_, false);
    }
    return *this;
  }
  ExitDeferral(const ExitDeferral&) = delete;
  ExitDeferral& operator=(const ExitDeferral&) = delete;
  ~ExitDeferral() { release(); }

  void engage() noexcept {
    if (!engaged_) count_ = count_ + 1;
    engaged_ = true;
  }
  // The last hold released raises the signal deferred meanwhile, if any. The count is 0
  // before the deferred signal is looked at: a signal that comes in between finds nothing
  // held and is acted on by its handler at once.
  void release() noexcept {
    if (!engaged_) return;
    engaged_ = false;
    count_ = count_ - 1;
    if (count_ != 0) return;
    const int deferred = deferred_;
    if (deferred == 0) return;
    deferred_ = 0;
    std::raise(deferred);
  }

  // True while any hold is engaged. Async-signal-safe.
  static bool held() noexcept { return count_ > 0; }

  // For a signal handler: while a hold is engaged, notes signalNumber to be raised when the
  // last hold is released (the first such signal wins) and gives true; gives false when
  // nothing is held, and the handler acts on the signal itself. Async-signal-safe.
  static bool deferIfHeld(int signalNumber) noexcept {
    if (count_ <= 0) return false;
    if (deferred_ == 0) deferred_ = signalNumber;
    return true;
  }

 private:
  static inline volatile std::sig_atomic_t count_ = 0;
  static inline volatile std::sig_atomic_t deferred_ = 0;
  bool engaged_ = false;
};

}  // namespace splintra::process
