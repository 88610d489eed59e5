/*
 * Flushes `out`, then has the command interpreter's PAUSE prompt and wait for a key.
 */
#include <cstdlib>

#include "console/pause.h"

namespace tilesift {

void pauseForKey(std::istream&, std::ostream& out) {
    out.flush();
    static_cast<void>(std::system("PAUSE"));
}

}  // namespace tilesift
