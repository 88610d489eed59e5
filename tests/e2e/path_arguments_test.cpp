// Ways in on the command line: paths given as arguments, as a file dropped
// onto the program, "Send to" and scripts hand them over, each of them an
// input that no report of the run is written over. The rows are RunCase's
// (run_case.h).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "e2e/run_case.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// ---------------------------------------------------------------------------
// Paths on the command line, as a file dropped onto the program, "Send to"
// and scripts hand them over: analysed in turn, each shown as if typed at
// the prompt, and they set the exit status. What is typed is read as a path
// only when no path is given.

INSTANTIATE_TEST_SUITE_P(
    PathArguments, ToolRun,
    testing::Values(
        RunCase{.name = "OnePath",
                .makeFiles = TILES,
                .arguments = {"tiles.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("tiles.bin") + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{
            .name = "RefusedThenGood",
            .makeFiles = TILES,
            .arguments = {"missing.bin", "tiles.bin"},
            .typed = "tiles.bin\n",
            .console = BANNER + typedPath("missing.bin") + CANNOT_READ + typedPath("tiles.bin") + REPORTED + closing(),
            .status = "exit status 1",
            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "GoodThenNoDuplicates",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"empty.bin", ""}}},
                .arguments = {"tiles.bin", "empty.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("tiles.bin") + REPORTED + "\n" + typedPath("empty.bin") + G_NOT_FOUND +
                           READ_AND_SEARCH + NO_DUPLICATES + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "WrongFormatLast",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"twelve.bin", std::string(12, 'a')}}},
                .arguments = {"tiles.bin", "twelve.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("tiles.bin") + REPORTED + "\n" + typedPath("twelve.bin") + WRONG_FORMAT +
                           closing(),
                .status = "exit status 1",
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "WithSpaces",
                .makeFiles = Files{.files = {{"My Hacks/level 1.bin", TWO_EQUAL_TILES}}},
                .arguments = {"My Hacks/level 1.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("My Hacks/level 1.bin") + REPORTED + closing(),
                .written = {{"My Hacks/level 1.txt", twoEqualTilesReport("My Hacks/level 1.bin")}}},
        RunCase{.name = "OutsideAscii",
                .makeFiles = Files{.files = {{"J\u00fcrgen \u30bf\u30a4\u30eb.bin", TWO_EQUAL_TILES}}},
                .arguments = {"J\u00fcrgen \u30bf\u30a4\u30eb.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("J\u00fcrgen \u30bf\u30a4\u30eb.bin") + REPORTED + closing(),
                .written = {{"J\u00fcrgen \u30bf\u30a4\u30eb.txt",
                             twoEqualTilesReport("J\u00fcrgen \u30bf\u30a4\u30eb.bin")}}},
        // Quotes in an argument are the file name's own.
        RunCase{.name = "QuotesAreNotRemoved",
                .makeFiles = TILES,
                .arguments = {"\"tiles.bin\""},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("\"tiles.bin\"") + CANNOT_READ + closing(),
                .status = "exit status 1"},
        RunCase{.name = "Folder",
                .makeFiles = Files{.folders = {"somedir.bin"}},
                .arguments = {"somedir.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("somedir.bin") + CANNOT_READ + closing(),
                .status = "exit status 1"},
        // The file is there: only the limit refuses it.
        RunCase{.name = "OverTheLimit",
                .makeFiles = Files{.files = {{OVER_THE_LIMIT, TWO_EQUAL_TILES}}},
                .arguments = {OVER_THE_LIMIT},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath(OVER_THE_LIMIT) + CANNOT_READ + closing(),
                .status = "exit status 1"},
        RunCase{.name = "TwoThousandBytes",
                .platform = onlyPosix("a name that is not UTF-8"),
                .makeFiles = Files{.files = {{TWO_THOUSAND_BYTES, TWO_EQUAL_TILES}}},
                .arguments = {TWO_THOUSAND_BYTES},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath(TWO_THOUSAND_BYTES) + REPORTED + closing(),
                .written = {{TWO_THOUSAND_BYTES.substr(0, 1997) + "txt", twoEqualTilesReport(TWO_THOUSAND_BYTES)}}},
        RunCase{.name = "TwoThousandAndOneBytes",
                .platform = onlyPosix("a name that is not UTF-8"),
                .makeFiles = Files{.files = {{TWO_THOUSAND_AND_ONE_BYTES, TWO_EQUAL_TILES}}},
                .arguments = {TWO_THOUSAND_AND_ONE_BYTES},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath(TWO_THOUSAND_AND_ONE_BYTES) + CANNOT_READ + closing(),
                .status = "exit status 1"},
        RunCase{
            .name = "ReportNotCreated",
            .makeFiles = Files{.folders = {"tiles.txt"}, .files = {{"tiles.bin", TWO_EQUAL_TILES}}},
            .arguments = {"tiles.bin"},
            .typed = "tiles.bin\n",
            .console = BANNER + typedPath("tiles.bin") + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED + closing(),
            .status = "exit status 1"},
        RunCase{.name = "NoPauseWithAPath",
                .makeFiles = TILES,
                .arguments = {"--no-pause", "tiles.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("tiles.bin") + REPORTED + CLOSING_WITHOUT_PAUSE,
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "NoPauseWithoutAPathAsksForOne",
                .makeFiles = TILES,
                .arguments = {"--no-pause"},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + CLOSING_WITHOUT_PAUSE,
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "NoPathAsksForOne",
                .makeFiles = TILES,
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "DashDashBeforeAPathThatLooksLikeAnOption",
                .makeFiles = Files{.files = {{"-odd.bin", TWO_EQUAL_TILES}}},
                .arguments = {"--no-pause", "--", "-odd.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("-odd.bin") + REPORTED + CLOSING_WITHOUT_PAUSE,
                .written = {{"-odd.txt", twoEqualTilesReport("-odd.bin")}}}),
    testing::PrintToStringParamName());

// Every path of a run is an input of every analysis of it, whatever it is
// named and wherever a report's name leads: no report is written over a
// later path, and no cleanup takes one for a leftover draft.

const std::string DRAFT_NAMED_MAP16 = ".x.txt.0123456789ab.tilesift-tmp";
const std::string OLD_REPORT = "the previous report";
const std::string THREE_EQUAL_TILES = map16Bytes({9, 9, 9});

std::string threeEqualTilesReport(std::string_view path) {
    return reportHead(path, 3, 1) + "\n        0    | 1, 2\n" + SEPARATOR;
}

INSTANTIATE_TEST_SUITE_P(
    LaterPaths, ToolRun,
    testing::Values(
        // Named as a leftover draft of the first file's report would be, and
        // old enough to be one.
        RunCase{.name = "NamedLikeADraftOfAnEarlierReport",
                .makeFiles =
                    [](const fs::path& folder) {
                        Files{.files = {{"x.bin", TWO_EQUAL_TILES}, {DRAFT_NAMED_MAP16, TWO_EQUAL_TILES}}}(folder);
                        fs::last_write_time(folder / DRAFT_NAMED_MAP16, fs::file_time_type::clock::now() - 1h);
                    },
                .arguments = {"--no-pause", "x.bin", DRAFT_NAMED_MAP16},
                .console = BANNER + typedPath("x.bin") + REPORTED + "\n" + typedPath(DRAFT_NAMED_MAP16) + REPORTED +
                           CLOSING_WITHOUT_PAUSE,
                .written = {{"x.txt", twoEqualTilesReport("x.bin")},
                            {".x.txt.0123456789ab.tilesift-txt", twoEqualTilesReport(DRAFT_NAMED_MAP16)}}},
        // `ln -s b.bin a.txt`: the first report goes beside the first file
        // under its other name, and the second file is read as it was.
        RunCase{.name = "AReportNameLinkedToALaterPath",
                .makeFiles = Files{.files = {{"a.bin", TWO_EQUAL_TILES}, {"b.bin", THREE_EQUAL_TILES}},
                                   .links = {{"a.txt", "b.bin"}}},
                .arguments = {"--no-pause", "a.bin", "b.bin"},
                .console = BANNER + typedPath("a.bin") + REPORTED + "\n" + typedPath("b.bin") + REPORTED +
                           CLOSING_WITHOUT_PAUSE,
                .written = {{"a.bin.txt", twoEqualTilesReport("a.bin")}, {"b.txt", threeEqualTilesReport("b.bin")}}},
        // `tilesift dir/*` over a folder that holds earlier reports: each
        // report given as a path stays, and the new ones go beside them.
        RunCase{.name = "EarlierReportsAmongThePaths",
                .makeFiles = Files{.files = {{"dir/a.bin", TWO_EQUAL_TILES},
                                             {"dir/a.txt", OLD_REPORT},
                                             {"dir/b.bin", THREE_EQUAL_TILES},
                                             {"dir/b.txt", OLD_REPORT}}},
                .arguments = {"--no-pause", "dir/a.bin", "dir/a.txt", "dir/b.bin", "dir/b.txt"},
                .console = BANNER + typedPath("dir/a.bin") + REPORTED + "\n" + typedPath("dir/a.txt") + WRONG_FORMAT +
                           typedPath("dir/b.bin") + REPORTED + "\n" + typedPath("dir/b.txt") + WRONG_FORMAT +
                           CLOSING_WITHOUT_PAUSE,
                .status = "exit status 1",
                .written = {{"dir/a.bin.txt", twoEqualTilesReport("dir/a.bin")},
                            {"dir/b.bin.txt", threeEqualTilesReport("dir/b.bin")}}}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::test
