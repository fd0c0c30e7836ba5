#pragma once
// The signals whose default action ends the process without a fault behind it, in two
// groups: the operator's ways of ending the program, which are always taken over, and every
// other one (the real-time signals too), which is taken over unless the parent made it
// ignored: a parent that ignores SIGALRM, say, wants it to pass unnoticed.

#include <csignal>

namespace splintra::terminal {

inline constexpr int kOperatorSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
inline constexpr int kOtherTerminatingSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                                   SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};

// Calls f(signal) for every other terminating signal, the real-time ones included.
template <typename F>
void forEachOtherTerminating(F&& f) {
  for (int s : kOtherTerminatingSignals) f(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX && s < NSIG; ++s) f(s);
}

// Calls f(signal) for every terminating signal the program takes over now: the operator's
// always, the others unless they are ignored at this moment.
template <typename F>
void forEachTakenTerminating(F&& f) {
  for (int s : kOperatorSignals) f(s);
  forEachOtherTerminating([&f](int s) {
    struct sigaction inherited {};
    if (::sigaction(s, nullptr, &inherited) != 0 || inherited.sa_handler == SIG_IGN) return;
    f(s);
  });
}

}  // namespace splintra::terminal
