#pragma once

#include <optional>
#include <string_view>

namespace tilesift {

// The code page that a piece of input piped into the tool on Windows is
// read in (see pieceLength): none (nullopt) where the piece is valid UTF-8
// already, and is kept as it is; otherwise the console's input code page
// `consoleCodePage`, the one a batch file's echo writes in, or where the
// process has no console (0) the OEM code page `oemCodePage` that a new
// console would have.
std::optional<unsigned> pipedCodePage(std::string_view piece, unsigned consoleCodePage, unsigned oemCodePage);

}  // namespace tilesift
