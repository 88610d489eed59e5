#include "prompt/read_word.h"

#include <optional>
#include <string_view>

#include "common/characters.h"

namespace tilesift {

namespace {

constexpr int END = std::char_traits<char>::eof();

// How GNOME Terminal and the shells write an apostrophe inside '...'.
constexpr std::string_view ESCAPED_APOSTROPHE = "'\\''";

// The next byte of the input, read ahead or from the stream, without taking it.
int peekByte(PromptInput& input) {
    if (input.next < input.readAhead.size()) {
        return std::char_traits<char>::to_int_type(input.readAhead[input.next]);
    }
    return input.stream.peek();
}

// Takes the next byte of the input and returns it.
int takeByte(PromptInput& input) {
    if (input.next < input.readAhead.size()) {
        return std::char_traits<char>::to_int_type(input.readAhead[input.next++]);
    }
    return input.stream.get();
}

// Puts `bytes` back in front of the input.
void giveBack(PromptInput& input, std::string_view bytes) {
    std::string rest = input.readAhead.substr(input.next);
    input.readAhead.assign(bytes);
    input.readAhead += rest;
    input.next = 0;
}

struct QuotedPath {
    std::string path;
    std::size_t length = 0;  // of the quoted text in the input, closing quote included
};

// The path in `text`, which follows an opening `quote`, up to its closing
// quote; nullopt when `text` holds no closing quote.
std::optional<QuotedPath> closedQuote(std::string_view text, char quote) {
    QuotedPath quoted;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != quote) {
            quoted.path += text[i];
            ++i;
        } else if (quote == '\'' && text.substr(i).starts_with(ESCAPED_APOSTROPHE)) {
            quoted.path += '\'';
            i += ESCAPED_APOSTROPHE.size();
        } else {
            quoted.length = i + 1;
            return quoted;
        }
    }
    return std::nullopt;
}

// The rest of the line after an opening quote: up to the line break (which
// stays in the input), the end of the input, or MAX_QUOTED_SPAN bytes.
std::string restOfLine(PromptInput& input) {
    std::string text;
    for (int c = peekByte(input); c != END && c != '\n' && c != '\r' && text.size() < MAX_QUOTED_SPAN;
         c = peekByte(input)) {
        text += static_cast<char>(takeByte(input));
    }
    return text;
}

// A word that begins with the quote next in the input, if that quote is
// closed on the same line; otherwise nothing, and the input is as before.
std::optional<Word> readQuoted(PromptInput& input) {
    const char quote = static_cast<char>(takeByte(input));
    const std::string line = restOfLine(input);
    std::optional<QuotedPath> quoted = closedQuote(line, quote);
    if (!quoted) {
        giveBack(input, quote + line);
        return std::nullopt;
    }
    giveBack(input, std::string_view(line).substr(quoted->length));
    if (exceedsPathLimits(quoted->path)) {
        return Word{WordStatus::tooLong, {}};
    }
    return Word{WordStatus::word, std::move(quoted->path)};
}

// The word up to the next separator, quotes and all.
Word readPlain(PromptInput& input) {
    Word word;
    std::size_t length = 0;
    bool over = false;
    for (int c = peekByte(input); c != END && !isWordSeparator(c); c = peekByte(input)) {
        takeByte(input);
        length += startsCharacter(static_cast<unsigned char>(c)) ? 1U : 0U;
        over = over || length > MAX_PATH_LENGTH || word.text.size() == MAX_PATH_BYTES;
        if (!over) {
            word.text += static_cast<char>(c);
        }
    }
    if (over) {
        word.text.clear();
        word.status = WordStatus::tooLong;
    } else {
        word.status = WordStatus::word;
    }
    return word;
}

bool opensQuote(int c, Quotes quotes) {
    return c == '"' || (c == '\'' && quotes == Quotes::doubleAndSingle);
}

}  // namespace

Word readWord(PromptInput& input, Quotes quotes) {
    int c = peekByte(input);
    while (c != END && isWordSeparator(c)) {
        takeByte(input);
        c = peekByte(input);
    }
    if (c == END) {
        return {};
    }
    if (opensQuote(c, quotes)) {
        if (std::optional<Word> quoted = readQuoted(input)) {
            return std::move(*quoted);
        }
    }
    return readPlain(input);
}

}  // namespace tilesift
