/*
 * Runs tables of byte strings through the UTF-8 functions: the check of a whole text, the look at
 * the sequence that starts a text, and the length a console can write without splitting a
 * character. Each table feeds one parameterised test, and a fixture class joins the two. The
 * second and third tables rest on the same distinction: bytes that more input could complete are
 * cut short, while bytes that nothing could complete are invalid. The cases share no state, so
 * they can run in any order.
 */
#include "common/characters.h"

#include <gtest/gtest.h>

#include <string>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;

// GoogleTest builds the last part of each test's name from the printed case, which is its name
// field. A name must therefore consist of letters, digits and underscores and be unique within its
// table, or the registration of the tests fails.
struct ValidityCase {
    std::string name;
    std::string text;
    bool valid;
};

// The test body and its table find each other through this class, so a table that needs another
// body also needs another class.
class IsValidUtf8 : public testing::TestWithParam<ValidityCase> {};

TEST_P(IsValidUtf8, AcceptsWellFormedTextOnly) {
    const ValidityCase& c = GetParam();
    // PrintToString quotes the text and writes unprintable bytes as hexadecimal escapes, so a
    // failure shows the exact bytes and not what a terminal makes of them.
    EXPECT_EQ(isValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}

// The upper limit is exact: F4 8F BF BF decodes to U+10FFFF and passes, while F4 90 80 80 would be
// 0x110000 and fails. An overlong form fails although its bits spell a character: C0 AF gives 0 *
// 64 + 0x2F, the slash. The code page rows fail because FC is no lead byte, and because 81 and 83
// are continuation bytes with no lead before them. A hexadecimal escape swallows every hexadecimal
// digit after it, so no row may let one follow directly.
INSTANTIATE_TEST_SUITE_P(
    Table, IsValidUtf8,
    testing::Values(ValidityCase{"Empty", "", true}, ValidityCase{"Path", "C:\\work\\page1.bin", true},
                    ValidityCase{"TwoBytes", "J\xC3\xBCrgen", true},                 // ü
                    ValidityCase{"ThreeBytes", "\xE3\x83\xA6\xE3\x83\xBC", true},    // ユー
                    ValidityCase{"FourBytes", "\xF0\x9F\x98\x80", true},             // U+1F600
                    ValidityCase{"Highest", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},   // U+FFFF, U+10FFFF
                    ValidityCase{"SingleByteCodePage", "J\xFCrgen", false},          // ü in a single-byte code page
                    ValidityCase{"DosCodePage", "J\x81rgen", false},                 // ü in the DOS code page
                    ValidityCase{"ShiftJis", "\x83\x86\x81[\x83U\x81[", false},      // ユーザー in Shift JIS
                    ValidityCase{"CutShortAtTheEnd", "\xC3", false},                 // cut short at the end
                    ValidityCase{"ContinuationMissing", "\xC3(", false},             // continuation missing
                    ValidityCase{"StrayContinuation", "\xBC", false},                // stray continuation
                    ValidityCase{"OverlongTwoBytes", "\xC0\xAF", false},             // overlong '/'
                    ValidityCase{"OverlongThreeBytes", "\xE0\x80\xAF", false},       // overlong '/'
                    ValidityCase{"Surrogate", "\xED\xA0\x80", false},                // surrogate U+D800
                    ValidityCase{"BeyondLastCodePoint", "\xF4\x90\x80\x80", false},  // beyond U+10FFFF
                    ValidityCase{"FiveByteForm", "\xF8\x88\x80\x80\x80", false},     // five-byte form
                    ValidityCase{"OverlongLeadC1", "\xC1\xBF", false},               // overlong U+007F
                    ValidityCase{"LeadF5", "\xF5\x80\x80\x80", false},               // beyond U+10FFFF
                    ValidityCase{"LeadFF", "\xFF", false}),                          // no lead byte
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// The sequence at the start of a text, which both consoles go by.

struct SequenceCase {
    std::string name;
    std::string bytes;
    Utf8Kind kind;
    // For a cut-short sequence this is the length its lead byte announces, not the number of bytes
    // present: E3 alone expects 3. An invalid start and an empty text expect 0, so a caller that
    // advances by the length alone would stand still there.
    std::size_t length;
};

class Utf8Sequences : public testing::TestWithParam<SequenceCase> {};

TEST_P(Utf8Sequences, AreWholeCutShortOrInvalid) {
    // Only the first sequence counts: the bytes C3 BC 41 give whole and 2, though a third byte
    // follows.
    const Utf8Sequence sequence = utf8SequenceAt(GetParam().bytes);
    EXPECT_EQ(sequence.kind, GetParam().kind);
    EXPECT_EQ(sequence.length, GetParam().length);
}

constexpr Utf8Kind WHOLE = Utf8Kind::whole;
constexpr Utf8Kind CUT_SHORT = Utf8Kind::cutShort;
constexpr Utf8Kind INVALID = Utf8Kind::invalid;

// Some starts are settled by the second byte: after E0 it must be at least A0, after ED at most 9F
// and after F4 at most 8F. So F4 8F is cut short with length 4, while F4 90 is already invalid.
// The Nul row gives its length explicitly because a string built from a literal ends at the first
// zero byte and would repeat the Empty row. The literal with the A is split because the escape
// would otherwise run on as BCA.
INSTANTIATE_TEST_SUITE_P(Table, Utf8Sequences,
                         testing::Values(SequenceCase{"Ascii", "A", WHOLE, 1},
                                         SequenceCase{"Nul", std::string(1, '\0'), WHOLE, 1},
                                         SequenceCase{"TwoBytes", "\xC3\xBC", WHOLE, 2},                  // ü
                                         SequenceCase{"LowestTwoBytes", "\xC2\x80", WHOLE, 2},            // U+0080
                                         SequenceCase{"ThreeBytes", "\xE3\x83\xA6", WHOLE, 3},            // ユ
                                         SequenceCase{"FourBytes", "\xF0\x9F\x98\x80", WHOLE, 4},         // U+1F600
                                         SequenceCase{"HighestFourBytes", "\xF4\x8F\xBF\xBF", WHOLE, 4},  // U+10FFFF
                                         SequenceCase{"FirstCharacterOnly",
                                                      "\xC3\xBC"
                                                      "A",
                                                      WHOLE, 2},  // üA
                                         SequenceCase{"Empty", "", INVALID, 0},
                                         SequenceCase{"LeadC0", "\xC0\xAF", INVALID, 0},  // overlong '/'
                                         SequenceCase{"LeadC0Alone", "\xC0", INVALID, 0},
                                         SequenceCase{"LeadC1", "\xC1\xBF", INVALID, 0},  // overlong U+007F
                                         SequenceCase{"LeadC1Alone", "\xC1", INVALID, 0},
                                         SequenceCase{"LeadF5", "\xF5\x80\x80\x80", INVALID, 0},  // beyond U+10FFFF
                                         SequenceCase{"LeadF5Alone", "\xF5", INVALID, 0},
                                         SequenceCase{"LeadF8", "\xF8\x88\x80\x80\x80", INVALID, 0},  // five-byte form
                                         SequenceCase{"LeadFF", "\xFF", INVALID, 0},
                                         SequenceCase{"Continuation", "\x80", INVALID, 0},
                                         SequenceCase{"ContinuationMissing", "\xC3(", INVALID, 0},
                                         SequenceCase{"OverlongThreeBytes", "\xE0\x80\xAF", INVALID, 0},
                                         SequenceCase{"Surrogate", "\xED\xA0\x80", INVALID, 0},  // U+D800
                                         SequenceCase{"BeyondLastCodePoint", "\xF4\x90\x80\x80", INVALID, 0},
                                         SequenceCase{"TwoBytesCutShort", "\xC3", CUT_SHORT, 2},
                                         SequenceCase{"ThreeBytesCutShortAfterOne", "\xE3", CUT_SHORT, 3},
                                         SequenceCase{"ThreeBytesCutShortAfterTwo", "\xE3\x83", CUT_SHORT, 3},
                                         SequenceCase{"FourBytesCutShortAfterThree", "\xF0\x9F\x98", CUT_SHORT, 4},
                                         SequenceCase{"LeadF4CutShort", "\xF4\x8F", CUT_SHORT, 4},
                                         // Bytes that no further byte could make well-formed are not cut short.
                                         SequenceCase{"OverlongCutShort", "\xE0\x80", INVALID, 0},
                                         SequenceCase{"SurrogateCutShort", "\xED\xA0", INVALID, 0},
                                         SequenceCase{"BeyondLastCodePointCutShort", "\xF4\x90", INVALID, 0},
                                         SequenceCase{"ThirdByteNoContinuation", "\xF0\x9F(", INVALID, 0}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// What a console holds back at the end of the text written so far.

struct HeldBackCase {
    std::string name;
    std::string text;
    // Counted in bytes, not characters: the text of EndsWithWholeCharacter has 8 characters, two
    // of them of two bytes, and expects 10.
    std::size_t shown;  // the length shown now
};

class CharacterCutAtTheEnd : public testing::TestWithParam<HeldBackCase> {};

// The expected length drops the last bytes only where they begin a character that can still be
// completed. Invalid bytes count as shown, since holding them back would mean waiting for a byte
// that cannot help.
TEST_P(CharacterCutAtTheEnd, IsHeldBackWhenItCanStillComeWhole) {
    EXPECT_EQ(wholeCharactersLength(GetParam().text), GetParam().shown);
}

// In CutAfterTwoOfThree, E3 83 waits for a third byte, so 2 of the 4 bytes are shown. In
// OverlongAtTheEnd, E0 80 has the same shape but can never become well-formed, so all 3 bytes are
// shown. Stray continuation bytes are shown too, even after a whole character: C3 BC 80 gives 3.
INSTANTIATE_TEST_SUITE_P(
    Table, CharacterCutAtTheEnd,
    testing::Values(HeldBackCase{"Empty", "", 0}, HeldBackCase{"Ascii", "Path: ", 6},
                    HeldBackCase{"EndsWithWholeCharacter", "J\xC3\xBCrgen \xC3\xBC", 10},
                    HeldBackCase{"EndsWithFourBytes", "a\xF0\x9F\x98\x80", 5}, HeldBackCase{"CutAfterLead", "J\xC3", 1},
                    HeldBackCase{"CutAfterTwoOfThree", "ab\xE3\x83", 2},
                    HeldBackCase{"CutAfterThreeOfFour", "a\xF0\x9F\x98", 1},
                    HeldBackCase{"OnlyTheCutCharacter", "\xE3\x83", 0}, HeldBackCase{"LeadC0AtTheEnd", "a\xC0", 2},
                    HeldBackCase{"LeadC1AtTheEnd", "a\xC1", 2}, HeldBackCase{"LeadF5AtTheEnd", "a\xF5", 2},
                    HeldBackCase{"LeadF5AndContinuations", "a\xF5\x80\x80", 4},
                    HeldBackCase{"LeadF8AtTheEnd", "a\xF8\x88", 3}, HeldBackCase{"LeadFFAtTheEnd", "a\xFF", 2},
                    HeldBackCase{"OverlongAtTheEnd", "a\xE0\x80", 3},
                    HeldBackCase{"BeyondLastCodePointAtTheEnd", "a\xF4\x90\x80", 4},
                    HeldBackCase{"StrayContinuations", "a\x80\x80\x80\x80", 5},
                    HeldBackCase{"WholeThenStrayContinuation", "\xC3\xBC\x80", 3}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
