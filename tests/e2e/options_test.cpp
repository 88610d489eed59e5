// Options on the command line: those that end the run before any file
// (--help, --version, an unknown one), and --first-tile, taken or refused.
// The rows are RunCase's (run_case.h).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_case.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// Options that end the run before any file: nothing on the console but
// their text, no pause, and nothing written.
INSTANTIATE_TEST_SUITE_P(
    Options, ToolRun,
    testing::Values(option("Help", {"--help"}, USAGE_LINE, "", "exit status 0"),
                    option("HelpWithAPath", {"tiles.bin", "--help"}, USAGE_LINE, "", "exit status 0"),
                    option("Version", {"--version"}, "tilesift " TILESIFT_VERSION "\n", "", "exit status 0"),
                    option("UnknownOption", {"--frobnicate", "tiles.bin"}, "",
                           "tilesift: unknown option --frobnicate\n\n" + USAGE_LINE, "exit status 2"),
                    option("SingleDashOption", {"-x"}, "", "tilesift: unknown option -x\n\n" + USAGE_LINE,
                           "exit status 2")),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Tile numbers as Lunar Magic shows them: --first-tile NUMBER.

// A run on two equal tiles with `arguments` before the path tiles.bin: the
// report names its first tile `firstTile` and has the row `row`.
RunCase firstTileRow(std::string name, std::vector<std::string> arguments, const std::string& firstTile,
                     const std::string& row) {
    arguments.push_back("tiles.bin");
    return RunCase{
        .name = std::move(name),
        .makeFiles = TILES,
        .arguments = std::move(arguments),
        .console = BANNER + typedPath("tiles.bin") + REPORTED + closing(),
        .written = {{"tiles.txt", reportHeadFrom("tiles.bin", 2, 1, firstTile) + "\n" + row + "\n" + SEPARATOR}}};
}

INSTANTIATE_TEST_SUITE_P(
    FirstTile, ToolRun,
    testing::Values(
        RunCase{.name = "NumbersTheReport",
                .makeFiles = SIX_TILES,
                .arguments = {"--first-tile", "0x200", "page1.bin"},
                .console = BANNER + typedPath("page1.bin") + REPORTED + closing(),
                .written = {{"page1.txt", reportHeadFrom("page1.bin", 6, 2, "200") + "\n        201  | 203, 205\n" +
                                              SEPARATOR + "\n        202  | 204\n" + SEPARATOR}}},
        // The fill after a number goes with the number printed.
        firstTileRow("DollarAndEquals", {"--first-tile=$FFF"}, "FFF", "        FFF  | 1000"),
        firstTileRow("UpperCasePrefixAndLeadingZeros", {"--first-tile", "0X0000ffff"}, "FFFF", "        FFFF | 10000"),
        firstTileRow("Bare", {"--first-tile", "1f"}, "1F", "        1F   | 20"),
        firstTileRow("Zero", {"--first-tile", "0"}, "0", "        0    | 1"),
        firstTileRow("LastOneCounts", {"--first-tile", "100", "--first-tile=0x00FE"}, "FE", "        FE   | FF"),
        firstTileRow("LastTileIs7FFFFFFF", {"--first-tile", "7ffffffe"}, "7FFFFFFE", "        7FFFFFFE | 7FFFFFFF"),
        // One tile too many for tile numbers: refused as a file of too many tiles.
        RunCase{.name = "LastTileBeyond7FFFFFFF",
                .makeFiles = TILES,
                .arguments = {"--first-tile", "7FFFFFFF", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + WRONG_FORMAT + closing(),
                .status = "exit status 1"},
        // At the prompt it applies to every path typed.
        RunCase{.name = "AtThePrompt",
                .makeFiles = Files{.files = {{"big.bin", map16Bytes({7, 7, 7})}, {"tiles.bin", TWO_EQUAL_TILES}}},
                .arguments = {"--first-tile", "$7FFFFFFE"},
                .typed = "big.bin\ntiles.bin\n",
                .console = BANNER + PROMPT + WRONG_FORMAT + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", reportHeadFrom("tiles.bin", 2, 1, "7FFFFFFE") +
                                              "\n        7FFFFFFE | 7FFFFFFF\n" + SEPARATOR}}},
        RunCase{
            .name = "NoDuplicates",
            .makeFiles = EMPTY_FILE,
            .arguments = {"--first-tile", "200", "empty.bin"},
            .console = BANNER + typedPath("empty.bin") + G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES + closing()}),
    testing::PrintToStringParamName());

// A value --first-tile does not take: refused like an unknown option, with
// nothing analysed.
RunCase invalidValue(std::string name, std::vector<std::string> arguments, const std::string& shown) {
    return option(std::move(name), std::move(arguments), "",
                  "tilesift: invalid value for --first-tile: " + shown + "\n\n" + USAGE_LINE, "exit status 2");
}

INSTANTIATE_TEST_SUITE_P(
    InvalidFirstTile, ToolRun,
    testing::Values(invalidValue("Missing", {"tiles.bin", "--first-tile"}, ""),
                    invalidValue("Empty", {"--first-tile=", "tiles.bin"}, ""),
                    invalidValue("Minus", {"--first-tile", "-200", "tiles.bin"}, "-200"),
                    invalidValue("Plus", {"--first-tile=+200", "tiles.bin"}, "+200"),
                    invalidValue("BarePrefix", {"--first-tile", "0x", "tiles.bin"}, "0x"),
                    invalidValue("BareDollar", {"--first-tile", "$", "tiles.bin"}, "$"),
                    invalidValue("NotHexadecimal", {"--first-tile", "20g", "tiles.bin"}, "20g"),
                    invalidValue("Beyond7FFFFFFF", {"--first-tile", "80000000", "tiles.bin"}, "80000000"),
                    invalidValue("AnOptionAfterIt", {"--first-tile", "--no-pause", "tiles.bin"}, "--no-pause"),
                    invalidValue("WinsOverHelp", {"--help", "--first-tile=0x-1"}, "0x-1"),
                    // An unknown option still wins.
                    option("UnknownOptionStillWins", {"--first-tile", "zz", "--frobnicate", "tiles.bin"}, "",
                           "tilesift: unknown option --frobnicate\n\n" + USAGE_LINE, "exit status 2")),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::test
