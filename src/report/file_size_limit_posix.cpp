/*
 * Ignores SIGXFSZ for the whole process, so oversized writes return EFBIG.
 */
#include <csignal>

#include "report/file_size_limit.h"

namespace tilesift {

void failWritesPastFileSizeLimit() {
    // An ignored signal stays ignored across exec.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tilesift
