#include <unistd.h>

#include <memory>

#include "common/system_io.h"
#include "console/console_input.h"
#include "prompt/piped_input.h"

namespace tilesift {

namespace {

// Up to `count` bytes of standard input; 0 at its end or on a read error.
std::size_t readStandardInput(char* bytes, std::size_t count) {
    return readSome(STDIN_FILENO, bytes, count);
}

}  // namespace

// Terminals and pipes here pass on the bytes as typed, UTF-8 in practice.
std::unique_ptr<std::streambuf> openConsoleInput() {
    return std::make_unique<PipedInput>(readStandardInput, nullptr);
}

// GNOME Terminal wraps every dropped path in '...', Konsole one with spaces
// or quotes; a name may hold either quote.
Quotes pathQuotes() {
    return Quotes::doubleAndSingle;
}

}  // namespace tilesift
