#pragma once
// A hold on the program's end: while one is engaged, a signal that would end the program is
// kept until the last hold is released. A page file holds one for as long as it is open, so
// whatever happens meanwhile (a frame drawn, the signals looked at) never leaves a page
// half-written; the terminal's signal handling asks held() before it ends the program.
//
// One thread: the count is plain. A hold is moved with the file that owns it; the one moved
// from is released.

#include <utility>

namespace splintra::files {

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
    if (!engaged_) ++count_;
    engaged_ = true;
  }
  void release() noexcept {
    if (engaged_) --count_;
    engaged_ = false;
  }

  // True while any hold is engaged.
  static bool held() noexcept { return count_ > 0; }

 private:
  static inline int count_ = 0;
  bool engaged_ = false;
};

}  // namespace splintra::files
