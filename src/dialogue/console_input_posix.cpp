#include "dialogue/console_input.h"

namespace tilesift {

// Terminals and pipes here pass on the bytes as typed, UTF-8 in practice.
std::unique_ptr<std::streambuf> openConsoleInput() {
    return nullptr;
}

}  // namespace tilesift
