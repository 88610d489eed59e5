/*
 * Gives expected text the line breaks of the tool under test, replacing each '\n' with its
 * lineBreak.
 */
#include "tool_under_test.h"

namespace tilesift::test {

std::string asWritten(const std::string& text) {
    std::string written;
    for (char c : text) {
        if (c == '\n') {
            written += toolUnderTest().lineBreak;
        } else {
            written += c;
        }
    }
    return written;
}

}  // namespace tilesift::test
