/*
 * Checks how an argument list becomes a CommandLine, and how the text of a tile number becomes a
 * number or is refused. Both parts are tables: a struct holds the input and the expected outcome,
 * a TEST_P compares them, and INSTANTIATE_TEST_SUITE_P turns the rows into separately named tests.
 * The argument rows use a few tile numbers to show which value is taken or named as invalid, while
 * the second table covers the number syntax itself. A plain test between them pins the start of
 * the version and usage texts. The tests share no state, so they may run in any order.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

// Rows fill this by position, so the order of the members is part of the table. The members from
// unknownOption on have defaults, which lets a row stop after paths; a new member belongs at the
// end, with a default, or the existing rows shift.
struct CommandLineCase {
    std::string name;
    // The arguments without the program's own name: the empty list of the row Nothing stands for a
    // start without arguments.
    std::vector<std::string> arguments;
    Command command;
    bool pause;
    // Order and duplicates count: b.bin, a.bin, b.bin must come back as three paths.
    std::vector<std::string> paths;
    std::string unknownOption{};
    // The last valid number given, or nullopt if there was none. It is expected even beside an
    // error: x and -1 are refused, yet the 200 after them still gives 0x200.
    std::optional<TileNumber> firstTile{};
    bool pageMap = false;
    // Empty both when no value was refused and when --first-tile is the last argument and has no
    // value; only the command tells the two apart.
    std::string invalidValue{};
};

class ParseCommandLine : public testing::TestWithParam<CommandLineCase> {};

// Compares all the fields for each row, so a row also states what must stay untouched, such as an
// empty unknownOption beside an invalid value.
TEST_P(ParseCommandLine, SortsOptionsFromPaths) {
    const CommandLineCase& param = GetParam();
    const CommandLine commandLine = parseCommandLine(param.arguments);
    EXPECT_EQ(commandLine.command, param.command);
    EXPECT_EQ(commandLine.pause, param.pause);
    EXPECT_EQ(commandLine.paths, param.paths);
    EXPECT_EQ(commandLine.unknownOption, param.unknownOption);
    EXPECT_EQ(commandLine.firstTile, param.firstTile);
    EXPECT_EQ(commandLine.pageMap, param.pageMap);
    EXPECT_EQ(commandLine.invalidValue, param.invalidValue);
}

// The rows fix a precedence for the command: an unknown option beats an invalid value, which beats
// help and version, and of these two the first given wins. The losing findings are still recorded:
// with "--first-tile g --frobnicate" the command is unknownOption, but invalidValue is "g". Only
// the first "--" ends the options; a second one is a path.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ParseCommandLine,
    testing::Values(
        CommandLineCase{"Nothing", {}, Command::analyse, true, {}},
        CommandLineCase{
            "PathsInOrder", {"b.bin", "a.bin", "b.bin"}, Command::analyse, true, {"b.bin", "a.bin", "b.bin"}},
        CommandLineCase{
            "PathWithSpacesAndQuotesAsGiven", {"My Hacks/\"x\".bin"}, Command::analyse, true, {"My Hacks/\"x\".bin"}},
        CommandLineCase{"NoPauseAnywhereBeforeDashDash", {"a.bin", "--no-pause"}, Command::analyse, false, {"a.bin"}},
        CommandLineCase{"DashDashEndsOptions",
                        {"--", "--no-pause", "-x", "--"},
                        Command::analyse,
                        true,
                        {"--no-pause", "-x", "--"}},
        // A lone "-" is no option: it can only be a file's name.
        CommandLineCase{"LoneDashIsAPath", {"-"}, Command::analyse, true, {"-"}},
        CommandLineCase{"EmptyArgumentIsAPath", {""}, Command::analyse, true, {""}},
        CommandLineCase{"Help", {"a.bin", "--help"}, Command::help, true, {"a.bin"}},
        CommandLineCase{"ShortHelp", {"-h"}, Command::help, true, {}},
        CommandLineCase{"Version", {"--version", "--no-pause"}, Command::version, false, {}},
        CommandLineCase{"FirstOfHelpAndVersionWins", {"--version", "--help"}, Command::version, true, {}},
        CommandLineCase{
            "UnknownOptionWinsAndIsNamed", {"--help", "--pause", "a.bin"}, Command::unknownOption, true, {}, "--pause"},
        CommandLineCase{"OptionsAreCaseSensitive", {"--HELP"}, Command::unknownOption, true, {}, "--HELP"},
        CommandLineCase{"FirstTileAndPageMap",
                        {"--page-map", "a.bin", "--first-tile", "200", "b.bin"},
                        Command::analyse,
                        true,
                        {"a.bin", "b.bin"},
                        "",
                        0x200,
                        true},
        CommandLineCase{"FirstTileWithEquals", {"--first-tile=$1F0"}, Command::analyse, true, {}, "", 0x1F0},
        CommandLineCase{"LastFirstTileCounts",
                        {"--first-tile", "100", "--first-tile=0X300"},
                        Command::analyse,
                        true,
                        {},
                        "",
                        0x300},
        // The argument after --first-tile is its value, whatever it looks like.
        CommandLineCase{"FirstTileTakesTheNextArgument",
                        {"--first-tile", "--page-map", "a.bin"},
                        Command::invalidValue,
                        true,
                        {"a.bin"},
                        "",
                        std::nullopt,
                        false,
                        "--page-map"},
        CommandLineCase{"FirstTileWithoutAValue",
                        {"a.bin", "--first-tile"},
                        Command::invalidValue,
                        true,
                        {"a.bin"},
                        "",
                        std::nullopt,
                        false,
                        ""},
        // The first invalid value is named, even when a valid one follows.
        CommandLineCase{"FirstInvalidValueIsNamed",
                        {"--first-tile=x", "--first-tile", "-1", "--first-tile", "200"},
                        Command::invalidValue,
                        true,
                        {},
                        "",
                        0x200,
                        false,
                        "x"},
        CommandLineCase{"InvalidValueWinsOverHelp",
                        {"--help", "--first-tile", "0x", "--version"},
                        Command::invalidValue,
                        true,
                        {},
                        "",
                        std::nullopt,
                        false,
                        "0x"},
        CommandLineCase{"UnknownOptionWinsOverAnInvalidValue",
                        {"--first-tile", "g", "--frobnicate"},
                        Command::unknownOption,
                        true,
                        {},
                        "--frobnicate",
                        std::nullopt,
                        false,
                        "g"},
        CommandLineCase{"FirstTileAfterDashDashIsAPath",
                        {"--", "--first-tile", "200"},
                        Command::analyse,
                        true,
                        {"--first-tile", "200"}}),
    testing::PrintToStringParamName());

// Only the beginnings are compared. The version number may change freely, while the usage line is
// fixed up to its line break, so a new option that is listed there needs a change here too.
TEST(CommandLine, VersionTextNamesTheTool) {
    EXPECT_TRUE(versionText().starts_with("tilesift ")) << versionText();
    EXPECT_TRUE(
        usageText().starts_with("Usage: tilesift [--no-pause] [--first-tile NUMBER] [--page-map] [--] [PATH...]\n"));
}

// Tile numbers as SMW hackers write them, in hexadecimal.
struct TileNumberCase {
    std::string name;
    std::string text;
    // nullopt means that the text is refused, which differs from the valid number 0.
    std::optional<TileNumber> number;
};

class ParseTileNumber : public testing::TestWithParam<TileNumberCase> {};

// Compares optionals, so a refused text cannot pass for zero: "0" must give 0, and "" must give
// nullopt.
TEST_P(ParseTileNumber, TakesHexadecimalWithTheUsualPrefixesUpTo7FFFFFFF) {
    EXPECT_EQ(parseTileNumber(GetParam().text), GetParam().number) << GetParam().text;
}

// The bound is on the value and not on the count of digits: twenty digits with leading zeros still
// give 0x200, while the eight digits 80000000 are one beyond the largest. At most one prefix is
// taken, and it needs a digit after it. Signs, spaces and an "h" at either end make the whole text
// invalid; no valid part of it is used.
const TileNumberCase TILE_NUMBERS[] = {
    TileNumberCase{"Plain", "200", 0x200},
    TileNumberCase{"LowerCasePrefix", "0x200", 0x200},
    TileNumberCase{"UpperCasePrefix", "0X200", 0x200},
    TileNumberCase{"DollarPrefix", "$200", 0x200},
    TileNumberCase{"Zero", "0", 0},
    TileNumberCase{"DollarZero", "$0", 0},
    TileNumberCase{"PrefixedZero", "0x0", 0},
    TileNumberCase{"DigitsInEitherCase", "abcDEF", 0xABCDEF},
    TileNumberCase{"PrefixedDigitsInEitherCase", "0xfF", 0xFF},
    TileNumberCase{"LeadingZeros", "00000000000000000200", 0x200},
    TileNumberCase{"Largest", "7FFFFFFF", 0x7FFFFFFF},
    TileNumberCase{"LargestPrefixedWithLeadingZeros", "0x007fffffff", 0x7FFFFFFF},
    TileNumberCase{"OneBeyondTheLargest", "80000000", std::nullopt},
    TileNumberCase{"AllBitsSet", "FFFFFFFF", std::nullopt},
    TileNumberCase{"BeyondThirtyTwoBits", "100000200", std::nullopt},  // 0x200 once cut to 32 bits
    TileNumberCase{"Empty", "", std::nullopt},
    TileNumberCase{"PrefixAlone", "0x", std::nullopt},
    TileNumberCase{"DollarAlone", "$", std::nullopt},
    TileNumberCase{"MinusSign", "-1", std::nullopt},
    TileNumberCase{"PlusSign", "+1", std::nullopt},
    TileNumberCase{"XWithoutZero", "x200", std::nullopt},
    TileNumberCase{"TwoPrefixes", "$0x200", std::nullopt},
    TileNumberCase{"PrefixesTheOtherWayRound", "0x$200", std::nullopt},
    TileNumberCase{"NotAHexadecimalDigit", "20g", std::nullopt},
    TileNumberCase{"LeadingSpace", " 200", std::nullopt},
    TileNumberCase{"TrailingSpace", "200 ", std::nullopt},
    TileNumberCase{"LeadingH", "h200", std::nullopt},
    TileNumberCase{"TrailingH", "200h", std::nullopt},
    TileNumberCase{"FullWidthDigit", "\xEF\xBC\x92", std::nullopt},  // a full-width 2
};

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique in the table
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(TileNumber, ParseTileNumber, testing::ValuesIn(TILE_NUMBERS),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
