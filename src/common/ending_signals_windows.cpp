#include <windows.h>

#include <atomic>

#include "common/ending_signals.h"

namespace tilesift {

namespace {

// What runs when a console event comes (see handleEndingSignals). The
// system runs the event's handlers on a thread of its own, so this is the
// process's own, kept lock-free for it.
std::atomic<SignalHandler> endingHandler{nullptr};
static_assert(std::atomic<SignalHandler>::is_always_lock_free);

// Whether handleThenEnd is in the console's list of handlers: it goes in
// once, however often a handler is installed, as a signal's handler is
// replaced rather than added to.
std::atomic<bool> inList{false};

// Held while the ending signals are (holdEndingSignals), and taken by
// handleThenEnd before its handler runs; never given back then, as the
// process ends.
SRWLOCK held = SRWLOCK_INIT;

// A console event: the handler, then the default handler, next in the
// list, ends the process as the event would have.
BOOL WINAPI handleThenEnd(DWORD event) {
    AcquireSRWLockExclusive(&held);
    if (const SignalHandler handler = endingHandler.load(); handler != nullptr) {
        handler(static_cast<int>(event));
    }
    return FALSE;
}

}  // namespace

void handleEndingSignals(SignalHandler handler) {
    endingHandler.store(handler);
    if (!inList.exchange(true)) {
        SetConsoleCtrlHandler(handleThenEnd, TRUE);
    }
}

void stopHandlingEndingSignals(SignalHandler handler) {
    if (endingHandler.load() != handler) {
        return;
    }
    if (inList.exchange(false)) {
        SetConsoleCtrlHandler(handleThenEnd, FALSE);
    }
    endingHandler.store(nullptr);
}

void handleJobControl(SignalHandler, SignalHandler) {}

void stopHandlingJobControl() {}

void holdEndingSignals() {
    AcquireSRWLockExclusive(&held);
}

void releaseEndingSignals() {
    ReleaseSRWLockExclusive(&held);
}

}  // namespace tilesift
