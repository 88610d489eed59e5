/*
 * Checks how piped bytes are cut into pieces and how they come out of a stream built on
 * PipedInput. The cutting rule is tested directly, first against a table and then byte by byte
 * against readWord, so that the two keep agreeing on what ends a word. The stream is tested
 * through a scripted source: a Reads object hands out its strings one read at a time, readThrough
 * puts PipedInput and a std::istream on top of it, and the tests compare the text that comes out.
 * A Reads object is used up by one run, so each run needs its own.
 */
#include "prompt/piped_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "prompt/read_word.h"
#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

// A run of one character with no line end in it, despite the name; rows add "\n" or a separator
// where they need one.
std::string line(std::size_t length, char c = 'a') {
    return std::string(length, c);
}

struct PieceCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    std::string name;
    const char* what;
    std::string raw;
    // Whether the input is over: if so, a rest shorter than the window is a piece as it stands; if
    // not, more bytes could still complete it.
    bool ended;
    // Counts the line end or separator the piece is cut after: "a.bin\n" is 6. 0 means there is no
    // piece to take yet, or nothing left.
    std::size_t length;
};

class PieceLength : public testing::TestWithParam<PieceCase> {};

TEST_P(PieceLength, TakesALineOrCutsALongOneWhereNoWordIsCut) {
    const PieceCase& c = GetParam();
    EXPECT_EQ(pieceLength(c.raw, c.ended), c.length) << c.what;
}

// The row cut after its last separator also bounds MAX_PIECE: 5 + 4000 + 1 = 4006 bytes must fit
// into the window, and the 4206 bytes in all must fill it, or the result would be 0 as for any
// unended input short of a window.
INSTANTIATE_TEST_SUITE_P(
    Table, PieceLength,
    testing::Values(
        PieceCase{"ALine", "a line", "a.bin\nb.bin\n", false, 6},
        PieceCase{"AnEmptyLine", "an empty line", "\nb.bin", false, 1},
        PieceCase{"ALineEndAsTheWindowsLastByte", "a line end as the window's last byte",
                  line(MAX_PIECE - 1) + "\n" + line(100), false, MAX_PIECE},
        PieceCase{"ALineEndJustPastTheWindow", "a line end just past the window", line(MAX_PIECE) + "\n", false,
                  MAX_PIECE},
        PieceCase{"ALongLineCutAfterASpace", "a long line cut after a space", line(100) + " " + line(5000), false, 101},
        PieceCase{"ALongLineCutAfterATab", "a long line cut after a tab", line(100) + "\t" + line(5000), false, 101},
        PieceCase{"ALongLineCutAfterAVerticalTab", "a long line cut after a vertical tab",
                  line(100) + "\v" + line(5000), false, 101},
        PieceCase{"ALongLineCutAfterAFormFeed", "a long line cut after a form feed", line(100) + "\f" + line(5000),
                  false, 101},
        PieceCase{"ALongLineCutAfterACarriageReturn", "a long line cut after a carriage return",
                  line(100) + "\r" + line(5000), false, 101},
        PieceCase{"ALongLineCutAfterItsLastSeparator", "a long line cut after its last separator",
                  "a b\tc" + line(4000) + " " + line(200), false, 4006},
        PieceCase{"ASeparatorAsTheWindowsLastByte", "a separator as the window's last byte",
                  line(MAX_PIECE - 1) + " " + line(10), false, MAX_PIECE},
        PieceCase{"ASeparatorJustPastTheWindow", "a separator just past the window", line(MAX_PIECE) + " " + line(10),
                  false, MAX_PIECE},
        PieceCase{"ALongRunWithoutSeparators", "a long run without separators", line(5000), false, MAX_PIECE},
        PieceCase{"ALongRunWithoutSeparatorsEnded", "a long run without separators, ended", line(5000), true,
                  MAX_PIECE},
        PieceCase{"AWindowFull", "a window full", line(MAX_PIECE), false, MAX_PIECE},
        PieceCase{"ShortOfAWindow", "short of a window", line(MAX_PIECE - 1), false, 0},
        PieceCase{"ShortOfAWindowEnded", "short of a window, ended", line(MAX_PIECE - 1), true, MAX_PIECE - 1},
        PieceCase{"AShortWord", "a short word", "a.bin", false, 0},
        PieceCase{"AShortWordEnded", "a short word, ended", "a.bin", true, 5},
        PieceCase{"Nothing", "nothing", "", false, 0}, PieceCase{"NothingEnded", "nothing, ended", "", true, 0}),
    testing::PrintToStringParamName());

// A long line is cut after exactly those bytes at which the word reader
// ends a word, so that no word is cut in two and no piece ends inside one.
TEST(PieceLength, CutsALongLineAtEveryByteThatEndsAWordAndNoOther) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == '\n') {
            continue;  // a line end
        }
        // The 5000 bytes at the end make the text longer than the window, so that a cut is due
        // although the input has not ended.
        const std::string raw = line(100) + static_cast<char>(byte) + line(5000, 'b');
        std::istringstream in(raw);
        PromptInput input{in, {}};
        // A word of exactly 100 characters is the run before the byte and nothing more, so the
        // byte ended it.
        const bool endsWord = readWord(input, Quotes::doubleOnly).text.size() == 100;
        EXPECT_EQ(pieceLength(raw, false), endsWord ? 101 : MAX_PIECE) << "byte " << byte;
    }
}

// The input as a pipe delivers it: in the given reads, one after the
// other, and then its end; and how often it was asked to read.
struct Reads {
    std::vector<std::string> pieces;
    // Index of the string being handed out; equal to the number of strings once all are used up.
    std::size_t next = 0;
    int calls = 0;

    std::size_t operator()(char* bytes, std::size_t count) {
        ++calls;
        // An empty string among the pieces would also return 0 and so look like the end; the rows
        // hold none.
        if (next == pieces.size()) {
            return 0;
        }
        std::string& piece = pieces[next];
        const std::size_t taken = std::min(count, piece.size());
        std::copy_n(piece.begin(), taken, bytes);
        piece.erase(0, taken);
        // Moves on only when the string is used up, so a read that asks for less gets the rest
        // next time.
        next += piece.empty() ? 1 : 0;
        return taken;
    }
};

// Everything the prompt reads through PipedInput, which takes its reads
// from `reads` and decodes with `decode`.
std::string readThrough(Reads& reads, DecodePiece decode) {
    // The lambda refers to the caller's object, so that its count of calls can be checked
    // afterwards.
    PipedInput input([&reads](char* bytes, std::size_t count) { return reads(bytes, count); }, std::move(decode));
    std::istream in(&input);
    // Stream buffer iterators skip no whitespace, so line ends stay in the result.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A decoder that shows where each piece began and ended.
std::string bracketed(std::string_view piece) {
    return "[" + std::string(piece) + "]";
}

const std::string mark(BYTE_ORDER_MARK);

struct MarkCase {
    std::string name;
    const char* what;
    std::vector<std::string> reads;
    std::string text;
};

class PipedInputMark : public testing::TestWithParam<MarkCase> {};

// Runs each row without a decoder and with one that changes nothing, as the mark must be treated
// alike both ways.
TEST_P(PipedInputMark, SkipsAByteOrderMarkOnlyAtTheVeryStart) {
    const MarkCase& c = GetParam();
    Reads reads{c.reads};
    EXPECT_EQ(readThrough(reads, nullptr), c.text) << c.what;
    Reads decodedReads{c.reads};
    const std::string decoded = readThrough(decodedReads, [](std::string_view piece) { return std::string(piece); });
    EXPECT_EQ(decoded, c.text) << c.what << ", decoded";
}

// Literals are split after "\xBF" and "\xBB" because a hex escape takes in every hex digit that
// follows, and the "a" of "a.bin" is one.
INSTANTIATE_TEST_SUITE_P(
    Table, PipedInputMark,
    testing::Values(
        MarkCase{"AMarkThenAPath", "a mark, then a path", {mark + "a.bin\n"}, "a.bin\n"},
        MarkCase{"AMarkSplitOverThreeReads",
                 "a mark split over three reads",
                 {"\xEF", "\xBB",
                  "\xBF"
                  "a.bin\n"},
                 "a.bin\n"},
        MarkCase{"AMarkAlone", "a mark alone", {mark}, ""},
        MarkCase{"AMarkLaterOn", "a mark later on", {"a.bin\n" + mark + "b.bin\n"}, "a.bin\n" + mark + "b.bin\n"},
        MarkCase{"TwoMarks", "two marks", {mark + mark + "a.bin"}, mark + "a.bin"},
        MarkCase{"TheStartOfAMarkThenTheEndOfTheInput",
                 "the start of a mark, then the end of the input",
                 {"\xEF\xBB"},
                 "\xEF\xBB"},
        MarkCase{"TheStartOfAMarkThenAPath",
                 "the start of a mark, then a path",
                 {"\xEF\xBB", "a.bin"},
                 "\xEF\xBB"
                 "a.bin"},
        MarkCase{"NoInput", "no input", {}, ""}),
    testing::PrintToStringParamName());

TEST(PipedInput, DecodesALineAtATimeAndStopsReadingAtTheEnd) {
    Reads reads{{"a.b", "in\nb.bin\nc", ".bin"}};
    // The first read holds no line end, so it waits for the second, which completes "a.bin\n",
    // brings "b.bin\n" whole and leaves "c" to wait for the third. The last piece has no line end
    // and comes out only because the input ends.
    EXPECT_EQ(readThrough(reads, bracketed), "[a.bin\n][b.bin\n][c.bin]");
    EXPECT_EQ(reads.calls, 4);  // the last one finds the end

    // Without a decoder, bytes are handed on as they come.
    Reads plain{{"a.b", "in\nb.bin\nc", ".bin"}};
    EXPECT_EQ(readThrough(plain, nullptr), "a.bin\nb.bin\nc.bin");
}

}  // namespace
}  // namespace tilesift
