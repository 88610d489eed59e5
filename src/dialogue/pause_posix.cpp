#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "dialogue/pause.h"

namespace tilesift {

namespace {

constexpr const char* PROMPT = "Press any key to continue . . . ";

// Waits for one key on the terminal: no Enter needed, nothing echoed, and
// Ctrl-C is a key like any other, so that the terminal's settings are
// always put back. Keys typed before the prompt, and the rest of a key that
// sends several bytes, are dropped.
void readOneKey(int terminal, const termios& saved, std::ostream& out) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(terminal, TCSAFLUSH, &raw);
    out << PROMPT << std::flush;
    char key;
    while (read(terminal, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(terminal, TCSAFLUSH, &saved);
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
