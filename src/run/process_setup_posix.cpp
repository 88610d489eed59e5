#include <csignal>

#include "run/process_setup.h"

namespace tilesift {

void setUpProcess() {
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    // A console that goes away (output piped into a program that has ended)
    // makes writes to it fail instead of ending the process, so that the
    // report is still written.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

}  // namespace tilesift
