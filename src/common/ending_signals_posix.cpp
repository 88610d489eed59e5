#include <csignal>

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

}  // namespace

void handleEndingSignals(SignalHandler handler) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    action.sa_mask = endingSignals();
    for (const int signal : ENDING_SIGNALS) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

void stopHandlingEndingSignals(SignalHandler handler) {
    for (const int signal : ENDING_SIGNALS) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == handler) {
            std::signal(signal, SIG_DFL);
        }
    }
}

void holdEndingSignals() {
    const sigset_t signals = endingSignals();
    sigprocmask(SIG_BLOCK, &signals, &maskBeforeHold);
}

void releaseEndingSignals() {
    sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

}  // namespace tilesift
