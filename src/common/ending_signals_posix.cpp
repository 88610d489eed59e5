#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

#include "common/ending_signals.h"

namespace tilesift {

namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t endingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : ENDING_SIGNALS) {
        sigaddset(&signals, signal);
    }
    return signals;
}

// The signal mask from before holdEndingSignals, which releaseEndingSignals
// puts back.
sigset_t maskBeforeHold;

// What runs when an ending signal comes (see handleEndingSignals), and
// before a stop and after it (see handleJobControl); a handler can reach no
// local state, so these are the process's own.
std::atomic<SignalHandler> endingHandler{nullptr};
std::atomic<SignalHandler> beforeStopHandler{nullptr};
std::atomic<SignalHandler> afterStopHandler{nullptr};
static_assert(std::atomic<SignalHandler>::is_always_lock_free);

// Installs `action` for `signal`, where takesSignalFrom says.
void installUnlessIgnored(int signal, const struct sigaction& action) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && takesSignalFrom(previous.sa_handler)) {
        sigaction(signal, &action, nullptr);
    }
}

// An ending signal: the handler, then the signal again, which ends the
// process once this returns (the default action was put back as this was
// taken, and the signal waits while it runs).
extern "C" void handleThenEnd(int signal) {
    if (const SignalHandler handler = endingHandler.load(); handler != nullptr) {
        handler(signal);
    }
    raise(signal);
}

void callAfterStop(int signal) {
    if (const SignalHandler handler = afterStopHandler.load(); handler != nullptr) {
        handler(signal);
    }
}

// SIGCONT: the tool goes on.
extern "C" void goOn(int signal) {
    const int savedErrno = errno;
    callAfterStop(signal);
    errno = savedErrno;
}

// SIGTSTP: beforeStop, then the stop itself, with the default action put
// in place and the signal let through for that moment; afterStop when the
// tool goes on, or when the system did not stop it.
extern "C" void stopAsTheSignalWould(int signal) {
    const int savedErrno = errno;
    if (const SignalHandler handler = beforeStopHandler.load(); handler != nullptr) {
        handler(signal);
    }
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    struct sigaction own {};
    sigaction(signal, &stop, &own);
    sigset_t stopSignal;
    sigemptyset(&stopSignal);
    sigaddset(&stopSignal, signal);
    sigset_t maskInHandler;
    sigprocmask(SIG_UNBLOCK, &stopSignal, &maskInHandler);
    raise(signal);  // stopped here until SIGCONT
    sigprocmask(SIG_SETMASK, &maskInHandler, nullptr);
    sigaction(signal, &own, nullptr);
    callAfterStop(signal);
    errno = savedErrno;
}

}  // namespace

void handleEndingSignals(SignalHandler handler) {
    endingHandler.store(handler);
    struct sigaction action {};
    action.sa_handler = handleThenEnd;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    action.sa_mask = endingSignals();
    for (const int signal : ENDING_SIGNALS) {
        installUnlessIgnored(signal, action);
    }
}

void stopHandlingEndingSignals(SignalHandler handler) {
    if (endingHandler.load() != handler) {
        return;
    }
    for (const int signal : ENDING_SIGNALS) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && givesSignalBack(current.sa_handler, handleThenEnd)) {
            std::signal(signal, SIG_DFL);
        }
    }
    endingHandler.store(nullptr);
}

void handleJobControl(SignalHandler beforeStop, SignalHandler afterStop) {
    beforeStopHandler.store(beforeStop);
    afterStopHandler.store(afterStop);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = stopAsTheSignalWould;
    installUnlessIgnored(SIGTSTP, action);
    action.sa_handler = goOn;
    installUnlessIgnored(SIGCONT, action);
}

void stopHandlingJobControl() {
    for (const auto& [signal, handler] : {std::pair{SIGTSTP, &stopAsTheSignalWould}, std::pair{SIGCONT, &goOn}}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && givesSignalBack(current.sa_handler, handler)) {
            std::signal(signal, SIG_DFL);
        }
    }
    beforeStopHandler.store(nullptr);
    afterStopHandler.store(nullptr);
}

void holdEndingSignals() {
    const sigset_t signals = endingSignals();
    sigprocmask(SIG_BLOCK, &signals, &maskBeforeHold);
}

void releaseEndingSignals() {
    sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

}  // namespace tilesift
