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

// Blocks the ending signals, so that one that comes waits until
// releaseEndingSignals puts the signal mask from before back.
void holdEndingSignals();
void releaseEndingSignals();

}  // namespace tilesift
