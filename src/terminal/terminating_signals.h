#pragma once
// The signals whose default action ends the process without a fault behind it, in two
// groups: the operator's ways of ending the program, which are always taken over, and every
// other one (the real-time signals too), which the screen program takes over unless the
// parent made it ignored (a parent that ignores SIGALRM, say, wants it to pass unnoticed),
// and the command line blocks while it writes pages.

#include <csignal>

namespace splintra::terminal {

inline constexpr int kOperatorSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
inline constexpr int kOtherTerminatingSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                                   SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};

// Every other terminating signal, the real-time ones included, as one set: a job that only
// needs them kept while it writes blocks them all in one call instead of taking each over.
inline sigset_t otherTerminatingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kOtherTerminatingSignals) sigaddset(&set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX && s < NSIG; ++s) sigaddset(&set, s);
  return set;
}

// Calls f(signal) for every other terminating signal, the real-time ones included.
template <typename F>
void forEachOtherTerminating(F&& f) {
  for (int s : kOtherTerminatingSignals) f(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX && s < NSIG; ++s) f(s);
}

// Gives every terminating signal the program takes over now the action given: the
// operator's always, the others unless they are ignored at this moment. One call per
// signal sets the action and gives the one before; an ignored signal has its ignoring put
// back at once. All signals are blocked meanwhile, so one that comes while the action is
// briefly ours waits, and is discarded when the ignoring is put back, as it would have been
// had the action not been touched. Calls taken(signal, previous) for each one taken over.
template <typename F>
void takeOverTerminating(const struct sigaction& action, F&& taken) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  for (int s : kOperatorSignals) {
    struct sigaction previous {};
    if (::sigaction(s, &action, &previous) == 0) taken(s, previous);
  }
  forEachOtherTerminating([&](int s) {
    struct sigaction previous {};
    if (::sigaction(s, &action, &previous) != 0) return;
    if (previous.sa_handler == SIG_IGN) {
      ::sigaction(s, &previous, nullptr);
      return;
    }
    taken(s, previous);
  });
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace splintra::terminal
