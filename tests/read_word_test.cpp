#include "dialogue/read_word.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tilesift {
namespace {

// Every word of the input as readWord hands it out, "<too long>" for a
// refused one, until the end of the input.
std::vector<std::string> allWords(const std::string& input) {
    std::istringstream in(input);
    std::vector<std::string> words;
    for (Word word = readWord(in); word.status != WordStatus::endOfInput; word = readWord(in)) {
        words.push_back(word.status == WordStatus::tooLong ? "<too long>" : word.text);
    }
    return words;
}

TEST(ReadWord, SplitsAtEveryKindOfWhitespace) {
    EXPECT_EQ(allWords(" \t a.bin\r\nb.bin\vc.bin\fd.bin  "),
              (std::vector<std::string>{"a.bin", "b.bin", "c.bin", "d.bin"}));
}

TEST(ReadWord, KeepsQuotesAndBackslashes) {
    EXPECT_EQ(allWords("\"C:\\My Tiles\\a.bin\"\n"), (std::vector<std::string>{"\"C:\\My", "Tiles\\a.bin\""}));
}

TEST(ReadWord, LeavesTheSeparatorInTheInput) {
    std::istringstream in("a.bin\nrest");
    EXPECT_EQ(readWord(in).text, "a.bin");
    EXPECT_EQ(in.get(), '\n');
}

TEST(ReadWord, EndsAtTheEndOfTheInput) {
    EXPECT_EQ(allWords(""), std::vector<std::string>{});
    EXPECT_EQ(allWords(" \n\t "), std::vector<std::string>{});
    EXPECT_EQ(allWords("last.bin"), std::vector<std::string>{"last.bin"});
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A word is refused with more than MAX_PATH_LENGTH characters, or with
// more bytes than that many characters take (4 each); either way it is
// read whole, refused once, and the word after it is read as usual.
TEST(ReadWord, RefusesAWordOverTheLimitsWholeAndOnce) {
    struct Case {
        const char* what;
        std::string word;
        bool accepted;
    };
    const Case cases[] = {
        {"500 characters", std::string(MAX_PATH_LENGTH, 'x'), true},
        {"501 characters", std::string(MAX_PATH_LENGTH + 1, 'y'), false},
        {"5000 characters", std::string(5000, 'z'), false},
        {"500 two-byte characters", repeated("\xC3\xA9", MAX_PATH_LENGTH), true},
        {"501 characters, 1001 bytes", repeated("\xC3\xA9", MAX_PATH_LENGTH) + "e", false},
        {"500 four-byte characters: 2000 bytes", repeated("\xF0\x9F\x98\x80", MAX_PATH_LENGTH), true},
        {"500 characters in 2001 bytes", repeated("\xF0\x9F\x98\x80", MAX_PATH_LENGTH) + "\x80", false},
        // Bytes that continue no character are not a way past the limit.
        {"1 character in 5001 bytes", "a" + std::string(5000, '\x80'), false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = allWords(c.word + "\nnext.bin");
        for (std::string& word : words) {
            word = word == c.word ? "<the word>" : word;  // no word of thousands of bytes in a message
        }
        EXPECT_EQ(words, (std::vector<std::string>{c.accepted ? "<the word>" : "<too long>", "next.bin"})) << c.what;
    }
}

}  // namespace
}  // namespace tilesift
