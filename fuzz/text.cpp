/*
 * Counts characters for length checks and makes arbitrary bytes readable in failure messages.
 */
#include "text.h"

#include <algorithm>

namespace tilesift::fuzz {

std::size_t charactersIn(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string shown(std::string_view text, std::size_t limit) {
    std::string result = "\"";
    for (char c : text.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash and the quote are escaped as well, so escapes and the closing quote stay
        // unambiguous: a line feed becomes \x0A and a backslash \x5C.
        if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"') {
            result += c;
        } else {
            result += "\\x";
            result += "0123456789ABCDEF"[byte >> 4];
            result += "0123456789ABCDEF"[byte & 0xF];
        }
    }
    result += text.size() > limit ? "\"... (" + std::to_string(text.size()) + " bytes)" : "\"";
    return result;
}

}  // namespace tilesift::fuzz
