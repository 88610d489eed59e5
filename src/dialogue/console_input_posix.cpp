#include "dialogue/console_input.h"

namespace tilesift {

// Terminals and pipes here pass on the bytes as typed, UTF-8 in practice.
std::unique_ptr<std::streambuf> openConsoleInput() {
    return nullptr;
}

// GNOME Terminal wraps every dropped path in '...', Konsole one with spaces
// or quotes; a name may hold either quote.
Quotes pathQuotes() {
    return Quotes::doubleAndSingle;
}

}  // namespace tilesift
