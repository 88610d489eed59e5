// The prompt's word reader on arbitrary bytes, with each kind of quotes,
// and the paths the tool derives from each word. The bytes are read word by
// word to their end; every word must be the next one that the split below
// finds (at whitespace, or around a quoted path), and a word is refused as
// too long exactly when it has more than MAX_PATH_LENGTH characters or more
// bytes than that many characters can take.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fail.h"
#include "path_check.h"
#include "prompt/read_word.h"
#include "text.h"

namespace tilesift::fuzz {

namespace {

constexpr std::string_view WHITESPACE = " \t\n\v\f\r";

// The most bytes MAX_PATH_LENGTH characters can take: 4 each.
constexpr std::size_t MAX_PATH_BYTES = 4 * MAX_PATH_LENGTH;

struct ExpectedWord {
    std::string text;
    bool quoted = false;
    bool tooLong = false;
};

ExpectedWord expectedWord(std::string text, bool quoted) {
    const bool tooLong = charactersIn(text) > MAX_PATH_LENGTH || text.size() > MAX_PATH_BYTES;
    return {std::move(text), quoted, tooLong};
}

// The quoted path that begins at `quote` in `bytes`, and where the input
// goes on after it; nothing when the quote is not closed on its line within
// MAX_QUOTED_SPAN bytes. Inside single quotes, '\'' is one apostrophe.
std::optional<std::pair<std::string, std::size_t>> quotedPath(std::string_view bytes, std::size_t quote) {
    const std::size_t lineEnd = std::min(bytes.find_first_of("\r\n", quote + 1), bytes.size());
    const std::string_view span = bytes.substr(quote + 1, std::min(lineEnd - quote - 1, MAX_QUOTED_SPAN));
    const char mark = bytes[quote];
    std::size_t close = span.find(mark);
    if (mark == '\'') {
        while (close != std::string_view::npos && span.substr(close, 4) == "'\\''") {
            close = span.find(mark, close + 4);
        }
    }
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::string path(span.substr(0, close));
    if (mark == '\'') {
        for (std::size_t at = path.find("'\\''"); at != std::string::npos; at = path.find("'\\''", at + 1)) {
            path.replace(at, 4, "'");
        }
    }
    return std::pair{std::move(path), quote + 1 + close + 1};
}

std::vector<ExpectedWord> expectedWords(std::string_view bytes, Quotes quotes) {
    std::vector<ExpectedWord> words;
    std::size_t start = bytes.find_first_not_of(WHITESPACE);
    while (start != std::string_view::npos) {
        const bool opensQuote = bytes[start] == '"' || (bytes[start] == '\'' && quotes == Quotes::doubleAndSingle);
        std::optional<std::pair<std::string, std::size_t>> quoted;
        if (opensQuote) {
            quoted = quotedPath(bytes, start);
        }
        std::size_t end = 0;
        if (quoted) {
            words.push_back(expectedWord(std::move(quoted->first), true));
            end = quoted->second;
        } else {
            end = std::min(bytes.find_first_of(WHITESPACE, start), bytes.size());
            words.push_back(expectedWord(std::string(bytes.substr(start, end - start)), false));
        }
        start = bytes.find_first_not_of(WHITESPACE, end);
    }
    return words;
}

void checkWord(const Word& word, const ExpectedWord& expected, std::size_t index) {
    const auto what = [&] {
        return "word " + std::to_string(index) + ", expected " + (expected.tooLong ? "too long: " : "") +
               shown(expected.text) + ": ";
    };
    if (expected.tooLong) {
        if (word.status != WordStatus::tooLong || !word.text.empty()) {
            fail(what() + "read as " + shown(word.text));
        }
        return;
    }
    if (word.status != WordStatus::word) {
        fail(what() + (word.status == WordStatus::tooLong ? "refused as too long" : "end of input"));
    }
    if (!expected.quoted && (word.text.empty() || word.text.find_first_of(WHITESPACE) != std::string::npos)) {
        fail(what() + "read as " + shown(word.text) + ", empty or with whitespace");
    }
    if (word.text != expected.text) {
        fail(what() + "read as " + shown(word.text));
    }
    checkDerivedPaths(word.text);
}

void run(std::string_view bytes, Quotes quotes) {
    const std::vector<ExpectedWord> expected = expectedWords(bytes, quotes);
    std::istringstream in{std::string(bytes)};
    PromptInput input{in, {}};
    for (std::size_t index = 0;; ++index) {
        const Word word = readWord(input, quotes);
        if (word.status == WordStatus::endOfInput) {
            if (index != expected.size()) {
                fail("end of input after " + std::to_string(index) + " words of " + std::to_string(expected.size()));
            }
            break;
        }
        if (index == expected.size()) {
            fail("a word after the last one: " + shown(word.text));
        }
        checkWord(word, expected[index], index);
    }
    if (readWord(input, quotes).status != WordStatus::endOfInput) {
        fail("a word after the end of the input");
    }
}

}  // namespace

}  // namespace tilesift::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tilesift::fuzz::run(bytes, tilesift::Quotes::doubleOnly);
    tilesift::fuzz::run(bytes, tilesift::Quotes::doubleAndSingle);
    return 0;
}
