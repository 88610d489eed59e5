// Names: at the limits of a file name's length, shorter than what makes a
// report's or a companion's name of them, and as users type and drop them,
// outside ASCII and on Windows. The rows are RunCase's (run_case.h).

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "e2e/run_case.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// ---------------------------------------------------------------------------
// Names at the limits: a draft's name is longer than its report's, and is
// cut short where it would not fit in a file name of 255 characters.

RunCase longName(std::string name, std::size_t length) {
    const std::string stem(length - 4, 'n');
    return RunCase{
        .name = std::move(name),
        .makeFiles = Files{.files = {{stem + ".bin", TWO_EQUAL_TILES}, {stem + ".txt", "the previous report"}}},
        .typed = stem + ".bin\n",
        .console = BANNER + PROMPT + REPORTED + closing(),
        .written = {{stem + ".txt", twoEqualTilesReport(stem + ".bin")}}};
}

INSTANTIATE_TEST_SUITE_P(LongNames, ToolRun,
                         testing::Values(longName("TooLongForAFullDraftName", 242), longName("LongestFileName", 255)),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// A file's own name shorter than the characters that make the report's or
// the companion's name of it: no derived name leaves the file's folder.

INSTANTIATE_TEST_SUITE_P(
    ShortFileNames, ToolRun,
    testing::Values(RunCase{.name = "ReportOfATwoCharacterName",
                            .makeFiles = Files{.files = {{"sub/ab", TWO_EQUAL_TILES}, {"subtxt", "someone's"}}},
                            .typed = "sub/ab\n",
                            .console = BANNER + PROMPT + REPORTED + closing(),
                            .written = {{"sub/ab.txt", twoEqualTilesReport("sub/ab")}}},
                    RunCase{.name = "ReportOfATwoCharacterNameWithBackslashes",
                            .platform = onlyWindows("a Windows name"),
                            .makeFiles = Files{.files = {{"sub/ab", TWO_EQUAL_TILES}, {"subtxt", "someone's"}}},
                            .typed = "sub\\ab\n",
                            .console = BANNER + PROMPT + REPORTED + closing(),
                            .written = {{"sub/ab.txt", twoEqualTilesReport("sub\\ab")}}},
                    // subG.bin would tell the tiles apart.
                    RunCase{.name = "NoCompanionOfAThreeCharacterName",
                            .makeFiles = Files{.files = {{"sub/abc", TWO_EQUAL_TILES},
                                                         {"subG.bin", actsLikeBytes({1, 2})}}},
                            .typed = "sub/abc\n",
                            .console = BANNER + PROMPT + REPORTED + closing(),
                            .written = {{"sub/txt", twoEqualTilesReport("sub/abc")}}}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Names as users type and drop them, outside ASCII, and on Windows with a
// drive letter, backslashes, in either case, or in the console's code
// page: the tool opens the file and names the report beside it.

// A run on `file`, two equal tiles below the folder, typed as `typed`; the
// report goes to `report`, its header giving `shown`.
RunCase typedName(std::string name, const std::string& file, const std::string& typed, const std::string& shown,
                  const std::string& report, Platform platform = {}) {
    return RunCase{.name = std::move(name),
                   .platform = std::move(platform),
                   .makeFiles = Files{.files = {{file, TWO_EQUAL_TILES}}},
                   .typed = typed + "\n",
                   .console = BANNER + PROMPT + REPORTED + closing(),
                   .written = {{report, twoEqualTilesReport(shown)}}};
}

INSTANTIATE_TEST_SUITE_P(
    Names, ToolRun,
    testing::Values(
        typedName("Accented", "J\u00fcrgen.bin", "J\u00fcrgen.bin", "J\u00fcrgen.bin", "J\u00fcrgen.txt"),
        typedName("JapaneseFolderAndFile", "\u30e6\u30fc\u30b6\u30fc/\u30bf\u30a4\u30eb.bin",
                  "\u30e6\u30fc\u30b6\u30fc/\u30bf\u30a4\u30eb.bin", "\u30e6\u30fc\u30b6\u30fc/\u30bf\u30a4\u30eb.bin",
                  "\u30e6\u30fc\u30b6\u30fc/\u30bf\u30a4\u30eb.txt"),
        typedName("DriveLetterAndBackslashes", "maps/page1.bin", "%FOLDER%\\maps\\page1.bin",
                  "%FOLDER%\\maps\\page1.bin", "maps/page1.txt", onlyWindows("a Windows name")),
        // Piped text that is not UTF-8 is in the console's code page: 0x81 is
        // ü in the DOS code page 437.
        typedName("InTheConsoleCodePage", "J\u00fcrgen.bin", "J\x81rgen.bin", "J\u00fcrgen.bin", "J\u00fcrgen.txt",
                  onlyWindows("a Windows name")),
        typedName("OtherCase", "page1.bin", "PAGE1.BIN", "PAGE1.BIN", "PAGE1.txt", onlyWindows("a Windows name")),
        // PAGE1.txt would be the input itself.
        typedName("InputNamedTxtInOtherCase", "page1.txt", "PAGE1.TXT", "PAGE1.TXT", "PAGE1.TXT.txt",
                  onlyWindows("a Windows name"))),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::test
