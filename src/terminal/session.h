#pragma once

// The terminal session: raw mode, the alternate screen, and the signals that
// must leave the terminal as it was found.
//
// start() puts standard input into raw mode (no echo, no canonical mode, no
// flow control, no CR->NL, no signal keys) and standard output onto the
// alternate screen with autowrap off and the cursor hidden. stop() undoes all
// of it. Every way out of the program restores the terminal: stop(), a normal
// exit(), a terminating signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT, and every
// other signal whose default action ends the process: SIGUSR1, SIGUSR2,
// SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR, SIGSTKFLT and the
// real-time signals, unless the parent made one ignored; the program then
// ends with status 128 + signal) and a fatal one (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS; re-raised with the default action after
// the restore). SIGTSTP restores the terminal and stops the program; SIGCONT
// puts raw mode and the screen back. SIGPIPE and SIGXFSZ are ignored from
// start() on, also after stop(): a write to a pipe nobody reads or past the
// file-size limit fails with an error number, as any failed write does.
//
// Signal handlers do no work of their own beyond the emergency restore: they
// record the signal and write one byte into a self-pipe. A loop that blocks
// in poll() should watch signalWakeFd() beside its input and call
// serviceSignals() whenever it wakes.

namespace splintra::terminal {

// Enters the session. Returns false, after writing one line to standard
// error, when standard input or standard output is not a terminal (or the
// terminal settings cannot be read); nothing is changed then. Calling start()
// while a session is active returns true and does nothing.
bool start();

// Orderly restore: cursor shape reset, cursor shown, autowrap on, alternate
// screen left, terminal settings as they were before start(). Idempotent;
// does nothing when no session is active.
void stop();

// True between a successful start() and stop().
bool active();

// Read end of the self-pipe the signal handlers write to (non-blocking). It
// becomes readable whenever a signal is pending. -1 before start().
int signalWakeFd();

// Handles the signals recorded since the last call, and drains the pipe (one
// load of a flag and nothing more when no signal has come):
//   SIGTERM, SIGHUP, SIGINT, SIGQUIT -> stop(), then _exit(128 + signal),
//   SIGTSTP   -> the terminal restored as by stop(), then the program stops
//                (the signal's default action); once continued, as SIGCONT
//                (unless SIGTSTP was ignored when the session started: then
//                it stays ignored),
//   SIGCONT   -> raw mode and the screen modes are applied again, then the
//                repaint handler runs,
//   SIGWINCH  -> the repaint handler runs (the window size may have changed).
// While the exit hold (process::ExitDeferral) is held, a pending terminating
// signal is kept, and nothing is serviced or drained, until the first call
// after the hold ends.
// Safe to call before start().
void serviceSignals();

// True when a signal has come that serviceSignals() has not acted on yet.
bool signalPending();

// The function serviceSignals() calls when the whole screen must be sent
// again. The display installs one that re-reads the window size and sends
// its last frame in full. It is never called from a signal handler, and not
// while it is already running. nullptr removes it.
using RepaintHandler = void (*)(void* context);
void setRepaintHandler(RepaintHandler handler, void* context);

// Current terminal size in cells from TIOCGWINSZ on standard output;
// false when it cannot be read.
bool windowSize(int& rows, int& columns);

}  // namespace splintra::terminal
