#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace tilesift {

// The longest path the user is told the tool takes, in characters (UTF-8
// code points).
inline constexpr std::size_t MAX_PATH_LENGTH = 500;

enum class WordStatus {
    word,        // `word` holds the next word
    tooLong,     // the next word had more than MAX_PATH_LENGTH characters; it was read and dropped
    endOfInput,  // no word before the end of the input (or a read error)
};

// What separates words: space, tab, line feed, vertical tab, form feed and
// carriage return.
constexpr bool isWordSeparator(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Word {
    WordStatus status = WordStatus::endOfInput;
    std::string text;
};

// Reads one word: skips spaces, tabs, line and page breaks, then takes every
// character up to the next of them, which stays in the input. Quotes and
// backslashes are characters like any other.
Word readWord(std::istream& in);

}  // namespace tilesift
