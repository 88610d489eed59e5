#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include "paths/paths.h"

namespace tilesift {

// How far past an opening quote a reader looks for the closing one. No path
// within the limits takes more than 2002 bytes with its quotes; a quote
// that closes even further away ends a path far over the limit, so its
// line is read as plain words instead.
inline constexpr std::size_t MAX_QUOTED_SPAN = 8192;

enum class WordStatus {
    word,        // `word` holds the next word
    tooLong,     // the next word was over the path limits (exceedsPathLimits); it was read and dropped
    endOfInput,  // no word before the end of the input (or a read error)
};

// The quotes that terminals put around a dropped path.
enum class Quotes {
    doubleOnly,       // "..." (Windows: a file name cannot hold a double quote)
    doubleAndSingle,  // also '...', where '\'' stands for one ' (terminals of Linux and macOS)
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

// The prompt's input: the stream, and what was read from it ahead of the
// words handed out so far (the rest of a line searched for a closing quote).
struct PromptInput {
    std::istream& stream;
    std::string readAhead;
    std::size_t next = 0;  // the first byte of `readAhead` not yet taken
};

// Reads one word: skips spaces, tabs, line and page breaks, then takes every
// character up to the next of them, which stays in the input. Backslashes
// are characters like any other, and so are quotes, except one that begins
// a word and is closed by its like later on the same line: the word is then
// the path between them, spaces included, and reading goes on after the
// closing quote. The limits count the path between the quotes.
Word readWord(PromptInput& input, Quotes quotes);

}  // namespace tilesift
