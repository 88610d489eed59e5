/*
 * Checks how many bytes at the front of buffered input pieceLength takes as one piece. It looks no
 * further than MAX_PIECE bytes: a line end there closes the piece, otherwise a full window is cut
 * after its last separator, or taken whole if it has none. A result of 0 means that more input has
 * to arrive first. The second test takes readWord as the measure of what a separator is, so that
 * the two stay in step.
 */
#include "dialogue/piped_input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dialogue/read_word.h"

namespace tilesift {
namespace {

std::string line(std::size_t length, char c = 'a') {
    return std::string(length, c);
}

TEST(PieceLength, TakesALineOrCutsALongOneWhereNoWordIsCut) {
    struct Case {
        const char* what;
        std::string raw;
        // True when no more input will come, so that an unfinished line is taken as it is instead
        // of waited for.
        bool ended;
        std::size_t length;
    };
    // The separator belongs to the piece it ends: 5 bytes, 4000 letters and the space make 4006. A
    // line end just past the window is left for the next piece.
    const Case cases[] = {
        {"a line", "a.bin\nb.bin\n", false, 6},
        {"an empty line", "\nb.bin", false, 1},
        {"a line end as the window's last byte", line(MAX_PIECE - 1) + "\n" + line(100), false, MAX_PIECE},
        {"a line end just past the window", line(MAX_PIECE) + "\n", false, MAX_PIECE},
        {"a long line cut after a space", line(100) + " " + line(5000), false, 101},
        {"a long line cut after a tab", line(100) + "\t" + line(5000), false, 101},
        {"a long line cut after a vertical tab", line(100) + "\v" + line(5000), false, 101},
        {"a long line cut after a form feed", line(100) + "\f" + line(5000), false, 101},
        {"a long line cut after a carriage return", line(100) + "\r" + line(5000), false, 101},
        {"a long line cut after its last separator", "a b\tc" + line(4000) + " " + line(200), false, 4006},
        {"a separator as the window's last byte", line(MAX_PIECE - 1) + " " + line(10), false, MAX_PIECE},
        {"a separator just past the window", line(MAX_PIECE) + " " + line(10), false, MAX_PIECE},
        {"a long run without separators", line(5000), false, MAX_PIECE},
        {"a long run without separators, ended", line(5000), true, MAX_PIECE},
        {"a window full", line(MAX_PIECE), false, MAX_PIECE},
        {"short of a window", line(MAX_PIECE - 1), false, 0},
        {"short of a window, ended", line(MAX_PIECE - 1), true, MAX_PIECE - 1},
        {"a short word", "a.bin", false, 0},
        {"a short word, ended", "a.bin", true, 5},
        {"nothing", "", false, 0},
        {"nothing, ended", "", true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pieceLength(c.raw, c.ended), c.length) << c.what;
    }
}

// A long line is cut after exactly those bytes at which the word reader
// ends a word, so that no word is cut in two and no piece ends inside one.
TEST(PieceLength, CutsALongLineAtEveryByteThatEndsAWordAndNoOther) {
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == '\n') {
            continue;  // a line end
        }
        const std::string raw = line(100) + static_cast<char>(byte) + line(5000, 'b');
        std::istringstream in(raw);
        PromptInput input{in, {}};
        // The first word has 100 characters just when the byte ended it; the piece is then 101
        // bytes, separator included.
        const bool endsWord = readWord(input, Quotes::doubleOnly).text.size() == 100;
        EXPECT_EQ(pieceLength(raw, false), endsWord ? 101 : MAX_PIECE) << "byte " << byte;
    }
}

}  // namespace
}  // namespace tilesift
