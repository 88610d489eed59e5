#pragma once

#include <memory>
#include <streambuf>

#include "prompt/read_word.h"

namespace tilesift {

// Standard input as UTF-8 text, as the user typed or piped it; null where
// the standard input stream already delivers that.
std::unique_ptr<std::streambuf> openConsoleInput();

// The quotes that this platform's terminals put around a path dropped into
// them, and that a path typed at the prompt may therefore carry.
Quotes pathQuotes();

}  // namespace tilesift
