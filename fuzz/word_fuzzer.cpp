// The prompt's word reader on arbitrary bytes, and the paths the tool
// derives from each word. The bytes are read word by word to their end;
// every word must be the next one a plain split at whitespace finds, and a
// word is refused as too long exactly when it has more than MAX_PATH_LENGTH
// characters or more bytes than that many characters can take.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/read_word.h"
#include "fail.h"
#include "path_check.h"
#include "text.h"

namespace tilesift::fuzz {

namespace {

constexpr std::string_view WHITESPACE = " \t\n\v\f\r";

// The most bytes MAX_PATH_LENGTH characters can take: 4 each.
constexpr std::size_t MAX_PATH_BYTES = 4 * MAX_PATH_LENGTH;

struct ExpectedWord {
    std::string_view text;
    bool tooLong = false;
};

std::vector<ExpectedWord> splitAtWhitespace(std::string_view bytes) {
    std::vector<ExpectedWord> words;
    std::size_t start = bytes.find_first_not_of(WHITESPACE);
    while (start != std::string_view::npos) {
        const std::size_t end = std::min(bytes.find_first_of(WHITESPACE, start), bytes.size());
        const std::string_view text = bytes.substr(start, end - start);
        words.push_back({text, charactersIn(text) > MAX_PATH_LENGTH || text.size() > MAX_PATH_BYTES});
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
    if (word.text.empty() || word.text.find_first_of(WHITESPACE) != std::string::npos) {
        fail(what() + "read as " + shown(word.text) + ", empty or with whitespace");
    }
    if (word.text != expected.text) {
        fail(what() + "read as " + shown(word.text));
    }
    checkDerivedPaths(word.text);
}

void run(std::string_view bytes) {
    const std::vector<ExpectedWord> expected = splitAtWhitespace(bytes);
    std::istringstream in{std::string(bytes)};
    for (std::size_t index = 0;; ++index) {
        const Word word = readWord(in);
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
    if (readWord(in).status != WordStatus::endOfInput) {
        fail("a word after the end of the input");
    }
}

}  // namespace

}  // namespace tilesift::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tilesift::fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
