/*
 * Tests for UTF-8 first, so a code page is chosen only for a piece that fails.
 */
#include "prompt/piped_encoding.h"

#include "common/characters.h"

namespace tilesift {

std::optional<unsigned> pipedCodePage(std::string_view piece, unsigned consoleCodePage, unsigned oemCodePage) {
    if (isValidUtf8(piece)) {
        return std::nullopt;
    }
    return consoleCodePage != 0 ? consoleCodePage : oemCodePage;
}

}  // namespace tilesift
