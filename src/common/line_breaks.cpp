/*
 * Copies text in one pass, putting a CR before each LF.
 */
#include "common/line_breaks.h"

namespace tilesift {

std::string withCrLf(std::string_view text) {
    std::string lines;
    // A sixteenth extra leaves room for the added CRs; with more breaks the string grows by
    // itself.
    lines.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') {
            lines += '\r';
        }
        lines += c;
    }
    return lines;
}

}  // namespace tilesift
