#pragma once

#include <memory>
#include <streambuf>

namespace tilesift {

// Standard output for the tool's UTF-8 text, shown as such on a console
// that would otherwise take the bytes in its own code page; null where the
// standard output stream already shows them right.
std::unique_ptr<std::streambuf> openConsoleOutput();

}  // namespace tilesift
