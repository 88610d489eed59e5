#pragma once

#include <memory>
#include <streambuf>

namespace tilesift {

// Standard input as UTF-8 text, as the user typed or piped it; null where
// the standard input stream already delivers that.
std::unique_ptr<std::streambuf> openConsoleInput();

}  // namespace tilesift
