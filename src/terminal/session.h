#pragma once

// The terminal session: raw mode, the alternate screen, and the signals that
// must leave the terminal as it was found.
//
// start() puts standard input into raw mode (no echo, no canonical mode, no
// flow control, no CR->NL, no signal keys) and standard output onto the
// alternate screen with autowrap off and the cursor hidden. stop() undoes all
// of it. Every way out of the program restores the terminal: stop(), a normal
// exit(), a terminating signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT; the program
// then ends with status 128 + signal) and a fatal one (SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL; re-raised with the default action after the
// restore). SIGTSTP restores the terminal and stops the program; SIGCONT
// puts raw mode and the screen back.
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

// Handles the signals recorded since the last call, and drains the pipe:
//   SIGTERM, SIGHUP, SIGINT, SIGQUIT -> stop(), then _exit(128 + signal),
//   SIGTSTP   -> the terminal restored as by stop(), then the program stops
//                (the signal's default action); once continued, as SIGCONT
//                (unless SIGTSTP was ignored when the session started: then
//                it stays ignored),
//   SIGCONT   -> raw mode and the screen modes are applied again, then the
//                repaint handler runs,
//   SIGWINCH  -> the repaint handler runs (the window size may have changed).
// Cheap when nothing is pending; safe to call before start().
void serviceSignals();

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
