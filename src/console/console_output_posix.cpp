#include "console/console_output.h"

namespace tilesift {

// Terminals here take UTF-8 as it is.
std::unique_ptr<std::streambuf> openConsoleOutput() {
    return nullptr;
}

}  // namespace tilesift
