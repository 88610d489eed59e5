/*
 * Ignores SIGXFSZ, so that a write past the file size limit fails with an error instead of ending
 * the process.
 */
#include <csignal>

#include "dialogue/process_setup.h"

namespace tilesift {

void setUpProcess() {
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
}

}  // namespace tilesift
