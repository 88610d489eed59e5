#include "dialogue/read_word.h"

#include <gtest/gtest.h>

#include <sstream>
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
    EXPECT_EQ(allWords("\"C:\\My Tiles\\a.bin\"\n"),
              (std::vector<std::string>{"\"C:\\My", "Tiles\\a.bin\""}));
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

TEST(ReadWord, RefusesAWordOverTheLimitWholeAndOnce) {
    const std::string longest(MAX_PATH_LENGTH, 'x');
    const std::string tooLong(MAX_PATH_LENGTH + 1, 'y');
    EXPECT_EQ(allWords(longest + "\n" + tooLong + "\nnext.bin"),
              (std::vector<std::string>{longest, "<too long>", "next.bin"}));
    EXPECT_EQ(allWords(std::string(5000, 'z')), std::vector<std::string>{"<too long>"});
}

TEST(ReadWord, CountsTheLimitInCharactersNotBytes) {
    std::string longest;
    for (std::size_t i = 0; i < MAX_PATH_LENGTH; ++i) {
        longest += "\xC3\xA9";  // two bytes each
    }
    EXPECT_EQ(allWords(longest), std::vector<std::string>{longest});
    EXPECT_EQ(allWords(longest + "e"), std::vector<std::string>{"<too long>"});
    // Bytes that continue no character are not a way past the limit.
    EXPECT_EQ(allWords("a" + std::string(5000, '\x80')), std::vector<std::string>{"<too long>"});
}

}  // namespace
}  // namespace tilesift
