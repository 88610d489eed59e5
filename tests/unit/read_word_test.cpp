#include "prompt/read_word.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

// Every word of the input as readWord hands it out, "<too long>" for a
// refused one, until the end of the input.
std::vector<std::string> allWords(const std::string& text, Quotes quotes = Quotes::doubleAndSingle) {
    std::istringstream in(text);
    PromptInput input{in, {}};
    std::vector<std::string> words;
    for (Word word = readWord(input, quotes); word.status != WordStatus::endOfInput; word = readWord(input, quotes)) {
        words.push_back(word.status == WordStatus::tooLong ? "<too long>" : word.text);
    }
    return words;
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(ReadWord, SplitsAtEveryKindOfWhitespace) {
    EXPECT_EQ(allWords(" \t a.bin\r\nb.bin\vc.bin\fd.bin  "),
              (std::vector<std::string>{"a.bin", "b.bin", "c.bin", "d.bin"}));
}

TEST(ReadWord, KeepsBackslashes) {
    EXPECT_EQ(allWords("C:\\Tiles\\a.bin \\\\server\\b.bin\n"),
              (std::vector<std::string>{"C:\\Tiles\\a.bin", "\\\\server\\b.bin"}));
}

TEST(ReadWord, LeavesTheSeparatorInTheInput) {
    std::istringstream in("a.bin\nrest");
    PromptInput input{in, {}};
    EXPECT_EQ(readWord(input, Quotes::doubleAndSingle).text, "a.bin");
    EXPECT_EQ(in.get(), '\n');
}

// Paths as terminals drop them and users paste them: a quote that begins a
// word and is closed later on its line makes one path of what is between.
struct QuotedCase {
    std::string name;
    std::string input;
    Quotes quotes;
    std::vector<std::string> words;
};

class QuotedPaths : public testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedPaths, AreOnePathWhenTheQuoteClosesOnItsLine) {
    EXPECT_EQ(allWords(GetParam().input, GetParam().quotes), GetParam().words);
}

constexpr Quotes WINDOWS = Quotes::doubleOnly;
constexpr Quotes POSIX = Quotes::doubleAndSingle;

INSTANTIATE_TEST_SUITE_P(
    ReadWord, QuotedPaths,
    testing::Values(
        QuotedCase{"DoubleWithSpaces", "\"C:\\My Hacks\\level.bin\"\r\n", WINDOWS, {"C:\\My Hacks\\level.bin"}},
        QuotedCase{"DoubleWithoutSpaces", "\"a.bin\"\n", WINDOWS, {"a.bin"}},
        QuotedCase{
            "SingleAsGnomeTerminalDropsIt", "'/home/me/My Hacks/level.bin' \n", POSIX, {"/home/me/My Hacks/level.bin"}},
        QuotedCase{"EscapedApostrophe", "'/home/me/it'\\''s.bin' \n", POSIX, {"/home/me/it's.bin"}},
        QuotedCase{"EscapedApostropheLast", "'it'\\'''\n", POSIX, {"it'"}},
        QuotedCase{"OtherQuoteInside", "'say \"hi\".bin' \"it's.bin\"", POSIX, {"say \"hi\".bin", "it's.bin"}},
        QuotedCase{"TwoOnOneLine", "\"a b.bin\" \"c d.bin\"\n", WINDOWS, {"a b.bin", "c d.bin"}},
        QuotedCase{"ReadingGoesOnAfterTheClosingQuote", "\"a b\"c.bin d.bin", WINDOWS, {"a b", "c.bin", "d.bin"}},
        QuotedCase{"EmptyQuotes", "\"\" a.bin", WINDOWS, {"", "a.bin"}},
        QuotedCase{"QuoteInsideAWord", "a\"b c\"", WINDOWS, {"a\"b", "c\""}},
        // Unclosed on their line: words as without quotes, quotes and all.
        QuotedCase{"UnclosedDouble", "\"q.bin\n", WINDOWS, {"\"q.bin"}},
        QuotedCase{"ClosedOnlyOnTheNextLine", "\"a b\n\"c d\"", WINDOWS, {"\"a", "b", "c d"}},
        QuotedCase{"ClosedOnlyAfterACarriageReturn", "\"a b\rc\"", WINDOWS, {"\"a", "b", "c\""}},
        QuotedCase{"UnclosedAfterAnEscapedApostrophe", "'it'\\''s b\n", POSIX, {"'it'\\''s", "b"}},
        // Windows names may hold apostrophes: there they are plain characters.
        QuotedCase{"SingleOnWindows", "'a b.bin' 'c.bin'", WINDOWS, {"'a", "b.bin'", "'c.bin'"}}),
    testing::PrintToStringParamName());

// The limits count the path between the quotes; a closing quote further
// away than any path within them can reach is not looked for.
const std::string longest = std::string(MAX_PATH_LENGTH - 1, 'x') + ' ';
const std::string apostrophes = repeated("'\\''", MAX_PATH_LENGTH);
const std::string fourByteCharacters = repeated("\xF0\x9F\x98\x80", MAX_PATH_LENGTH);

struct QuotedLimitCase {
    std::string name;
    const char* what;
    std::string input;
    std::vector<std::string> words;
};

class ReadQuotedWord : public testing::TestWithParam<QuotedLimitCase> {};

TEST_P(ReadQuotedWord, AppliesTheLimitsToTheQuotedPath) {
    const QuotedLimitCase& c = GetParam();
    EXPECT_EQ(allWords(c.input), c.words) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadQuotedWord,
    testing::Values(
        QuotedLimitCase{
            "500CharactersWithASpace", "500 characters with a space", "\"" + longest + "\" next", {longest, "next"}},
        QuotedLimitCase{"501Characters", "501 characters", "\"" + longest + "x\" next", {"<too long>", "next"}},
        QuotedLimitCase{"500EscapedApostrophes",
                        "500 escaped apostrophes",
                        "'" + apostrophes + "' next",
                        {std::string(MAX_PATH_LENGTH, '\''), "next"}},
        QuotedLimitCase{"501EscapedApostrophes",
                        "501 escaped apostrophes",
                        "'" + apostrophes + "'\\''' next",
                        {"<too long>", "next"}},
        QuotedLimitCase{"500FourByteCharacters2000Bytes",
                        "500 four-byte characters: 2000 bytes",
                        "\"" + fourByteCharacters + "\" next",
                        {fourByteCharacters, "next"}},
        QuotedLimitCase{"500CharactersIn2001Bytes",
                        "500 characters in 2001 bytes",
                        "\"" + fourByteCharacters + "\x80\" next",
                        {"<too long>", "next"}},
        QuotedLimitCase{"ClosedJustWithinReach",
                        "closed just within reach",
                        "\"" + std::string(MAX_QUOTED_SPAN - 1, 'x') + "\" next",
                        {"<too long>", "next"}},
        QuotedLimitCase{"ClosedBeyondReach",
                        "closed beyond reach",
                        "\"" + std::string(MAX_QUOTED_SPAN, 'x') + " a\" next",
                        {"<too long>", "a\"", "next"}}),
    testing::PrintToStringParamName());

TEST(ReadWord, EndsAtTheEndOfTheInput) {
    EXPECT_EQ(allWords(""), std::vector<std::string>{});
    EXPECT_EQ(allWords(" \n\t "), std::vector<std::string>{});
    EXPECT_EQ(allWords("last.bin"), std::vector<std::string>{"last.bin"});
}

// A word is refused with more than MAX_PATH_LENGTH characters, or with
// more bytes than that many characters take (4 each); either way it is
// read whole, refused once, and the word after it is read as usual.
struct LongWordCase {
    std::string name;
    const char* what;
    std::string word;
    bool accepted;
};

class ReadLongWord : public testing::TestWithParam<LongWordCase> {};

TEST_P(ReadLongWord, RefusesAWordOverTheLimitsWholeAndOnce) {
    const LongWordCase& c = GetParam();
    std::vector<std::string> words = allWords(c.word + "\nnext.bin");
    for (std::string& word : words) {
        word = word == c.word ? "<the word>" : word;  // no word of thousands of bytes in a message
    }
    EXPECT_EQ(words, (std::vector<std::string>{c.accepted ? "<the word>" : "<too long>", "next.bin"})) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadLongWord,
    testing::Values(
        LongWordCase{"500Characters", "500 characters", std::string(MAX_PATH_LENGTH, 'x'), true},
        LongWordCase{"501Characters", "501 characters", std::string(MAX_PATH_LENGTH + 1, 'y'), false},
        LongWordCase{"5000Characters", "5000 characters", std::string(5000, 'z'), false},
        LongWordCase{"500TwoByteCharacters", "500 two-byte characters", repeated("\xC3\xA9", MAX_PATH_LENGTH), true},
        LongWordCase{"501Characters1001Bytes", "501 characters, 1001 bytes",
                     repeated("\xC3\xA9", MAX_PATH_LENGTH) + "e", false},
        LongWordCase{"500FourByteCharacters2000Bytes", "500 four-byte characters: 2000 bytes",
                     repeated("\xF0\x9F\x98\x80", MAX_PATH_LENGTH), true},
        LongWordCase{"500CharactersIn2001Bytes", "500 characters in 2001 bytes",
                     repeated("\xF0\x9F\x98\x80", MAX_PATH_LENGTH) + "\x80", false},
        // Bytes that continue no character are not a way past the limit.
        LongWordCase{"1CharacterIn5001Bytes", "1 character in 5001 bytes", "a" + std::string(5000, '\x80'), false}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
