/*
 * Writes lines to a stream the caller chooses, flushing after each one.
 */
#include "common/console.h"

namespace tilesift {

void consoleLine(std::ostream& out, std::string_view text) {
    out << text << '\n' << std::flush;
}

void blankLine(std::ostream& out) {
    out << '\n' << std::flush;
}

}  // namespace tilesift
