/*
 * Puts the result of a search into one English sentence, giving each count in decimal and
 * hexadecimal.
 */
#include "search/search_summary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <iterator>
#include <string_view>

namespace tilesift {

namespace {

// `count` in decimal, then `noun`, then the count in upper-case
// hexadecimal after "0x" in parentheses: "300 tiles (0x12C)".
void appendCount(std::string& text, TileNumber count, std::string_view noun) {
    std::array<char, 16> digits{};
    // The error code is left unread because 16 characters hold any 32-bit count in either base.
    char* end = std::to_chars(digits.data(), digits.data() + digits.size(), count).ptr;
    text.append(digits.data(), end);
    text += noun;
    text += " (0x";
    end = std::to_chars(digits.data(), digits.data() + digits.size(), count, 16).ptr;
    // std::to_chars writes hexadecimal letters in lower case, so 300 arrives here as 12c and
    // leaves as 12C.
    std::transform(digits.data(), end, std::back_inserter(text),
                   [](char digit) { return static_cast<char>(std::toupper(static_cast<unsigned char>(digit))); });
    text += ')';
}

}  // namespace

std::string summaryLine(const DuplicateSearch& search) {
    const TileNumber withDuplicates = search.tilesWithDuplicates;
    std::string text;
    appendCount(text, search.lists.tileCount, " tiles");
    text += " were found, of which ";
    appendCount(text, withDuplicates, "");
    // Only 1 takes the singular; 0 gives "0 (0x0) have".
    text += withDuplicates == 1 ? " has" : " have";
    text += " one or more duplicates.";
    return text;
}

}  // namespace tilesift
