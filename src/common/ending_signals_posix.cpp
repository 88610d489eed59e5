#include <csignal>

#include "common/ending_signals.h"

namespace tilesift {

namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

void handleEndingSignals(SignalHandler handler) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (const int signal : ENDING_SIGNALS) {
        sigaddset(&action.sa_mask, signal);
    }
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

}  // namespace tilesift
