/*
 * Feeds single console reads to consoleUnits and compares its whole result, the text handed on,
 * the text held back and the end flag, with a table row. The rows are independent: what one call
 * holds is not passed to the next. A surrogate pair split between reads is therefore covered by
 * two rows, one that expects D83D to be held and one that starts with D83D held and reads DE00.
 */
#include "prompt/console_units.h"

#include <gtest/gtest.h>

#include <string>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

// The rows fill these fields by position. Several neighbours share a type, so swapping two of them
// still compiles and silently changes what a row means.
struct ConsoleUnitsCase {
    std::string name;
    std::u16string held;  // from the read before
    // Some literals are split after \x1A because a hex escape takes in all hex digits that follow.
    // Written in one piece, \x1Aabc would be a single escape and no Ctrl-Z at all.
    std::u16string read;
    bool readEnded;
    std::u16string handedOn;
    std::u16string heldAfter;  // for the next read
    // Can be true although readEnded is false, since a Ctrl-Z within the read ends the input too.
    // In the rows that expect true, heldAfter is empty, as no later read could complete a half.
    bool ended;
};

class ConsoleUnitsRead : public testing::TestWithParam<ConsoleUnitsCase> {};

TEST_P(ConsoleUnitsRead, HandsOnHoldsAndEnds) {
    const ConsoleUnitsCase& c = GetParam();
    const ConsoleUnits units = consoleUnits(c.held, c.read, c.readEnded);
    EXPECT_EQ(units.handedOn, c.handedOn);
    EXPECT_EQ(units.held, c.heldAfter);
    EXPECT_EQ(units.ended, c.ended);
}

// U+1F600 is D83D DE00 in UTF-16.
INSTANTIATE_TEST_SUITE_P(
    ConsoleUnits, ConsoleUnitsRead,
    testing::Values(ConsoleUnitsCase{"ALine", u"", u"page1.bin\r\n", false, u"page1.bin\r\n", u"", false},
                    // Ctrl-Z ends the input; what comes before it is kept.
                    ConsoleUnitsCase{"CtrlZAtTheStart", u"",
                                     u"\x1A"
                                     u"abc\r\n",
                                     false, u"", u"", true},
                    ConsoleUnitsCase{"CtrlZInTheMiddle", u"",
                                     u"ab\x1A"
                                     u"cd\r\n",
                                     false, u"ab", u"", true},
                    ConsoleUnitsCase{"CtrlZAtTheEnd", u"", u"ab\r\n\x1A", false, u"ab\r\n", u"", true},
                    ConsoleUnitsCase{"CtrlZOnlyTheFirstCounts", u"",
                                     u"a\x1A"
                                     u"b\x1A",
                                     false, u"a", u"", true},
                    ConsoleUnitsCase{"CtrlZBeforeAHighSurrogate", u"", u"a\x1A\xD83D", false, u"a", u"", true},
                    ConsoleUnitsCase{"CtrlZAfterAHeldHalf", u"\xD83D", u"\x1A", false, u"\xD83D", u"", true},
                    // A pair split between two reads is held, then joined.
                    ConsoleUnitsCase{"HighSurrogateAtTheEndIsHeld", u"", u"ab\xD83D", false, u"ab", u"\xD83D", false},
                    ConsoleUnitsCase{"OnlyAHighSurrogateIsHeld", u"", u"\xD83D", false, u"", u"\xD83D", false},
                    ConsoleUnitsCase{"HeldHalfJoinsTheNextRead", u"\xD83D", u"\xDE00\r\n", false, u"\xD83D\xDE00\r\n",
                                     u"", false},
                    ConsoleUnitsCase{"WholePairAtTheEnd", u"", u"a\xD83D\xDE00", false, u"a\xD83D\xDE00", u"", false},
                    ConsoleUnitsCase{"FirstHighSurrogate", u"", u"a\xD800", false, u"a", u"\xD800", false},
                    ConsoleUnitsCase{"LastHighSurrogate", u"", u"a\xDBFF", false, u"a", u"\xDBFF", false},
                    ConsoleUnitsCase{"BelowTheSurrogates", u"", u"a\xD7FF", false, u"a\xD7FF", u"", false},
                    ConsoleUnitsCase{"LoneLowSurrogate", u"", u"a\xDC00", false, u"a\xDC00", u"", false},
                    ConsoleUnitsCase{"LastLowSurrogate", u"", u"a\xDFFF", false, u"a\xDFFF", u"", false},
                    // When the input ends, a held half is handed on: no read joins it.
                    ConsoleUnitsCase{"HeldHalfWhenTheInputEnded", u"\xD83D", u"", true, u"\xD83D", u"", true},
                    ConsoleUnitsCase{"NothingRead", u"", u"", true, u"", u"", true}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
