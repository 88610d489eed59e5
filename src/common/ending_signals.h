#pragma once

namespace tilesift {

// The signals that end the tool from outside, on POSIX systems: SIGINT,
// SIGTERM, SIGHUP and SIGQUIT. While something must be undone before the
// tool ends (a terminal in raw mode, a report half written), a handler is
// installed for them that undoes it and then raises the signal again, so
// that the tool ends as the signal would have ended it. Signals the process
// was started to ignore stay ignored.
using SignalHandler = void (*)(int signal);

// Installs `handler` for the ending signals, to be taken once: the default
// action is back in place when it runs, so that raising the signal again
// in the handler ends the process once the handler returns. The ending
// signals are held back while it runs.
void handleEndingSignals(SignalHandler handler);

// Puts the default action back where `handler` is installed.
void stopHandlingEndingSignals(SignalHandler handler);

// Job control, on POSIX systems: SIGTSTP stops the tool (sent from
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

// Blocks the ending signals, so that one that comes waits until
// releaseEndingSignals puts the signal mask from before back.
void holdEndingSignals();
void releaseEndingSignals();

}  // namespace tilesift
