#pragma once

namespace tilesift {

// The ways to end the tool from outside that it can catch: on POSIX systems
// the signals SIGINT, SIGTERM, SIGHUP and SIGQUIT (ending_signals_posix.cpp),
// on Windows the console's events, Ctrl-C, Ctrl-Break, closing its window,
// logging off and shutting down (ending_signals_windows.cpp). While
// something must be undone before the tool ends (a terminal in raw mode, a
// report half written), a handler is installed that undoes it; the tool
// then ends as it would have without one. Signals the process was started
// to ignore stay ignored.
//
// A handler runs in a signal handler (POSIX), or on a thread of its own
// while the tool's thread goes on (Windows): it may make only the calls
// that are safe there, and reach only lock-free atomics.
using SignalHandler = void (*)(int signal);

// Installs `handler` in the place of any other, to be run once, with the
// signal's number (or the console event's): the tool ends as soon as it
// returns. The ending signals are held back while it runs; on Windows it
// first waits for releaseEndingSignals where they are held.
void handleEndingSignals(SignalHandler handler);

// Takes `handler` away again, where it is the one installed: the tool then
// ends at once again.
void stopHandlingEndingSignals(SignalHandler handler);

// Job control, on POSIX systems (Windows stops no console program, and
// these do nothing there): SIGTSTP stops the tool (sent from
// elsewhere, or by a terminal's Ctrl-Z where that is not a key) and SIGCONT
// lets it go on. While something must be undone before the tool stops and
// done again when it goes on (a terminal in raw mode), `beforeStop` is
// installed to run when SIGTSTP comes, before the tool stops as the signal
// would have stopped it, and `afterStop` to run when it goes on: after
// SIGCONT (also after a stop by SIGSTOP, which cannot be caught), and where
// the system does not stop the tool for SIGTSTP at all (a process group
// with no shell to continue it). Signals the process was started to ignore
// stay ignored.
void handleJobControl(SignalHandler beforeStop, SignalHandler afterStop);

// Puts the default actions of job control back where handleJobControl
// installed its own.
void stopHandlingJobControl();

// Whether a handler of the tool's takes the place of `current`, a signal's
// action as the process has it (SIG_DFL, SIG_IGN or a handler): not where
// the signal is ignored, as whoever started the process asked (nohup; a
// shell without job control ignores SIGINT and SIGQUIT in a background
// job). Portable, so that it is tested on any system.
bool takesSignalFrom(SignalHandler current);

// Whether the default action goes back in place of `current` when the tool
// stops handling a signal with `handler`: only where `handler` itself is in
// place, so that a signal left ignored stays ignored and a handler put in
// since stays too.
bool givesSignalBack(SignalHandler current, SignalHandler handler);

// Holds the ending signals back, so that one that comes waits until
// releaseEndingSignals: the signal mask from before is put back (POSIX), or
// the handler may take its lock (Windows). Not nested.
void holdEndingSignals();
void releaseEndingSignals();

}  // namespace tilesift
