#pragma once

#include <ostream>
#include <string_view>

namespace tilesift {

// Writes `text` and a line break, and flushes, so that every line reaches
// the console before the tool goes on.
void consoleLine(std::ostream& out, std::string_view text);

// A line break on its own, flushed.
void blankLine(std::ostream& out);

}  // namespace tilesift
