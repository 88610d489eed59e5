#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "common/ending_signals.h"
#include "common/system_io.h"
#include "console/pause.h"

namespace tilesift {

namespace {

constexpr const char* PROMPT = "Press any key to continue . . . ";

// The terminal whose settings a signal handler puts back (-1: none), its
// settings from before the pause, and the pause's own, which the handlers
// of job control put back when the tool goes on after a stop while
// `pauseOn` says the pause still wants them: a handler can reach no local
// state, so they are the process's own. The descriptor is set only once
// the settings are complete.
termios savedSettings{};
termios pauseSettings{};
std::atomic<int> savedTerminal{-1};
std::atomic<bool> pauseOn{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Before the tool ends or stops (see handleEndingSignals, handleJobControl).
void restoreTerminal(int /*signal*/) {
    if (const int terminal = savedTerminal.load(); terminal >= 0) {
        tcsetattr(terminal, TCSANOW, &savedSettings);
    }
}

// After a stop (see handleJobControl): the pause's settings again, which a
// shell that took the terminal meanwhile has replaced with its own.
extern "C" void resumePause(int /*signal*/) {
    if (const int terminal = savedTerminal.load(); terminal >= 0 && pauseOn.load()) {
        tcsetattr(terminal, TCSANOW, &pauseSettings);
    }
}

// Waits for one key on the terminal: no Enter needed, nothing echoed, and
// Ctrl-C and Ctrl-Z are keys like any other, so that the terminal's
// settings are always put back; a signal from elsewhere puts them back
// before it ends the tool, or before it stops the tool (SIGTSTP), and the
// pause takes its own settings again when the tool goes on. Keys typed
// before the prompt, and the rest of a key that sends several bytes, are
// dropped.
void readOneKey(int terminal, const termios& saved, std::ostream& out) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    savedSettings = saved;
    pauseSettings = raw;
    savedTerminal.store(terminal);
    handleEndingSignals(restoreTerminal);
    handleJobControl(restoreTerminal, resumePause);
    pauseOn.store(true);
    tcsetattr(terminal, TCSAFLUSH, &raw);
    out << PROMPT << std::flush;
    char key;
    readSome(terminal, &key, 1);
    pauseOn.store(false);
    tcsetattr(terminal, TCSAFLUSH, &saved);
    stopHandlingJobControl();
    stopHandlingEndingSignals(restoreTerminal);
    savedTerminal.store(-1);
}

}  // namespace

void pauseForKey(std::istream& in, std::ostream& out) {
    termios saved;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0) {
        readOneKey(STDIN_FILENO, saved, out);
    } else {
        out << PROMPT << std::flush;
        in.get();  // returns at once at the end of the input
    }
    out << '\n' << std::flush;
}

}  // namespace tilesift
