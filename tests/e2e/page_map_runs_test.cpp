// The page map (--page-map): written after the report, beside it, all or
// nothing; and the Windows build's page map against this machine's
// build's. The rows are RunCase's (run_case.h).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_case.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// ---------------------------------------------------------------------------
// The page map: --page-map. Written after the report, beside it, all or
// nothing; one that fails leaves the report and fails the path.

INSTANTIATE_TEST_SUITE_P(
    PageMap, ToolRun,
    testing::Values(
        RunCase{.name = "AfterTheReport",
                .makeFiles = TILES,
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .pageMaps = {{"tiles.html", "tiles.bin"}}},
        RunCase{.name = "AtThePromptWithAFirstTile",
                .makeFiles = SIX_TILES,
                .arguments = {"--page-map", "--first-tile", "1F0"},
                .typed = "%FOLDER%/page1.bin\n",
                .console = BANNER + PROMPT + REPORTED + PAGE_MAP_CREATED + closing(),
                .written = {{"page1.txt", reportHeadFrom("%FOLDER%/page1.bin", 6, 2, "1F0") +
                                              "\n        1F1  | 1F3, 1F5\n" + SEPARATOR + "\n        1F2  | 1F4\n" +
                                              SEPARATOR}},
                .pageMaps = {{"page1.html", "%FOLDER%/page1.bin"}}},
        // The path is shown as text.
        RunCase{.name = "PathWithMarkup",
                .platform = onlyPosix("a name Windows does not allow"),
                .makeFiles = Files{.files = {{"<b>&'\".bin", TWO_EQUAL_TILES}}},
                .arguments = {"--page-map", "<b>&'\".bin"},
                .console = BANNER + typedPath("<b>&'\".bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                .written = {{"<b>&'\".txt", twoEqualTilesReport("<b>&'\".bin")}},
                .pageMaps = {{"<b>&'\".html", "&lt;b&gt;&amp;&#39;&quot;.bin"}}},
        RunCase{.name = "ExistingPageMapIsReplaced",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tiles.html", std::string(400000, 'o')}}},
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .pageMaps = {{"tiles.html", "tiles.bin"}}},
        // Its name leads to an input file: the path followed by ".html".
        RunCase{.name = "NameLinksToTheInput",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}}, .links = {{"tiles.html", "tiles.bin"}}},
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .pageMaps = {{"tiles.bin.html", "tiles.bin"}}},
        RunCase{.name = "NameLinksToTheCompanion",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tilesG.bin", actsLikeBytes({1, 1})}},
                                   .links = {{"tiles.html", "tilesG.bin"}}},
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + G_FOUND + READ_AND_SEARCH + REPORT_CREATED +
                           PAGE_MAP_CREATED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .pageMaps = {{"tiles.bin.html", "tiles.bin"}}},
        RunCase{.name = "NameIsAFolder",
                .makeFiles = Files{.folders = {"tiles.html"}, .files = {{"tiles.bin", TWO_EQUAL_TILES}}},
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_NOT_CREATED + closing(),
                .status = "exit status 1",
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        // The report fits under the file size limit, the page map does not.
        RunCase{.name = "NotWrittenKeepsTheReport",
                .makeFiles = Files{.files = {{"many.bin", fortyPairs()}, {"many.html", "the previous page map"}}},
                .arguments = {"--page-map", "many.bin"},
                .limits = {.failingWritesBeyond = 8192},
                .console = BANNER + typedPath("many.bin") + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED +
                           PAGE_MAP_NOT_WRITTEN + closing(),
                .status = "exit status 1",
                .written = {{"many.txt", [] {
                                 // Built in a lambda called on the spot, as the expected text is
                                 // one row per pair: 80 tiles in the head, 40 groups of equal
                                 // tiles. The run has to leave exactly this report even though its
                                 // page map fails.
                                 std::string report = reportHead("many.bin", 80, 40);
                                 // Each pair is an even tile and the odd one after it. Pair 5
                                 // gives tiles 10 and 11, so the row reads A, then B; the last
                                 // pair, 39, gives 4E and 4F.
                                 for (std::size_t pair = 0; pair < 40; ++pair) {
                                     // The first number is padded to four columns before the bar:
                                     // A gets three spaces, 4E gets two. A number of more than
                                     // four digits would make the unsigned subtraction wrap, but
                                     // the largest here has two.
                                     report += "\n        " + upperHex(2 * pair) +
                                               std::string(4 - upperHex(2 * pair).size(), ' ') + " | " +
                                               upperHex(2 * pair + 1) + "\n" + SEPARATOR;
                                 }
                                 return report;
                             }()}}},
        RunCase{.name = "NoneWithoutDuplicates",
                .makeFiles = EMPTY_FILE,
                .arguments = {"--page-map", "empty.bin"},
                .console = BANNER + typedPath("empty.bin") + G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES +
                           closing()},
        RunCase{.name = "NoneWithoutAReport",
                .makeFiles = Files{.folders = {"tiles.txt"}, .files = {{"tiles.bin", TWO_EQUAL_TILES}}},
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED +
                           closing(),
                .status = "exit status 1"},
        // Each path gets its own; a failed one fails the run's status.
        RunCase{.name = "SeveralPaths",
                .makeFiles = Files{.folders = {"b.html"}, .files = {{"a.bin", TWO_EQUAL_TILES}, {"b.bin", TWO_EQUAL_TILES}}},
                .arguments = {"--page-map", "a.bin", "b.bin"},
                .console = BANNER + typedPath("a.bin") + REPORTED + PAGE_MAP_CREATED + "\n" + typedPath("b.bin") +
                           REPORTED + PAGE_MAP_NOT_CREATED + closing(),
                .status = "exit status 1",
                .written = {{"a.txt", twoEqualTilesReport("a.bin")}, {"b.txt", twoEqualTilesReport("b.bin")}},
                .pageMaps = {{"a.html", "a.bin"}}}),
    testing::PrintToStringParamName());

// The Windows build's page map is the one this machine's build writes for
// the same tiles, but for the path it shows and its line breaks: 700 tiles
// with a companion, from a first tile not at a page's start.
TEST(PageMap, OfTheWindowsBuildIsTheNativeBuildsButForThePathAndLineBreaks) {
    // The comparison needs two different builds. With this machine's own build on both sides, the
    // check for CR LF further down could not hold.
    if (!toolUnderTest().windows) {
        GTEST_SKIP() << "the tool under test is this machine's own build";
    }
    // One word for each tile and, at the same index, the value it acts like. Both runs are given
    // these same vectors, so a difference between the pages comes from the build and not from the
    // input.
    std::vector<std::uint16_t> words;
    std::vector<std::uint16_t> actsLike;
    for (std::uint16_t t = 0; t < 700; ++t) {
        // The words repeat every 300 tiles: tiles 0, 300 and 600 all get word 0. The remainder is
        // an int, hence the cast back to 16 bits.
        words.push_back(static_cast<std::uint16_t>(t % 300));
        // These values split the repeats. Tile 300 shares its word with tile 0 but acts like 2
        // where tile 0 acts like 1, while tile 600 agrees with tile 0 in both. The companion
        // therefore bears on which tiles are equal.
        actsLike.push_back(static_cast<std::uint16_t>(t % 600 < 300 ? 1 : 2));
    }
    // A folder for each build, so that neither run finds the other's report or page map. It is
    // kept beside the page because the comparison needs the folder's path again to find it in the
    // text.
    struct Run {
        TempDir folder;
        std::string pageMap;
    };
    // Lays out the same input in the run's folder, starts one build on it and keeps the page it
    // wrote. The command passed in also decides how the path is spelled.
    const auto runOn = [&](const std::vector<std::string>& command, Run& run) {
        writeFile(run.folder / "tiles.bin", map16Bytes(words));
        // The companion is not among the arguments: the tool finds it by its name, the tile file's
        // with a G before the extension.
        writeFile(run.folder / "tilesG.bin", actsLikeBytes(actsLike));
        // The path as each build names it: on drive Z: under Wine.
        const std::string path = command == toolUnderTest().command ? nativeFolder(run.folder.path()) + "\\tiles.bin"
                                                                    : (run.folder / "tiles.bin").string();
        // A command may be more than one word, so the options are appended to a copy of all of it.
        std::vector<std::string> arguments = command;
        // The 700 tiles are numbered from 1F0 (496) to 4AB (1195).
        arguments.insert(arguments.end(), {"--page-map", "--first-tile", "$1F0", path});
        const ProgramRun ran = runProgram(arguments, run.folder.path(), "");
        // An expectation rather than an assertion: an assertion would leave only this lambda, not
        // the test. What the program printed is shown on failure.
        EXPECT_EQ(ran.status, "exit status 0") << ran.console << ran.errors;
        // The line breaks have to arrive as they were written, since the checks below look for CR.
        run.pageMap = readFile(run.folder / "tiles.html");
    };
    Run windows;
    Run native;
    runOn(toolUnderTest().command, windows);
    // A command of one word, unlike the tool under test's, which selects the path with this
    // machine's separators.
    runOn({TILESIFT_PROGRAM}, native);

    // The path shown, each build's own, and CR LF made one.
    const auto common = [](std::string page, const std::string& path) {
        // Copies the page one character at a time, with two exceptions. The path must not be
        // empty: it would match everywhere and the loop would never advance.
        std::string text;
        for (std::size_t at = 0; at < page.size(); ++at) {
            if (page.compare(at, path.size(), path) == 0) {
                text += "PATH";
                // The loop's own step adds the last one: a path of 12 characters found at 30 moves
                // to 41 here, then to 42.
                at += path.size() - 1;
            } else if (page.compare(at, 2, "\r\n") != 0) {
                // Only a CR directly before an LF is dropped; the LF is copied on the next round.
                // A CR on its own stays and would show up as a difference.
                text += page[at];
            }
        }
        return text;
    };
    // Checked before the pages are made alike, because that step hides the line breaks: a Windows
    // page with bare LF would otherwise pass.
    ASSERT_NE(windows.pageMap.find("\r\n"), std::string::npos);
    ASSERT_EQ(native.pageMap.find('\r'), std::string::npos);
    // Each page is searched for the path in the form its build was given. The page shows markup
    // characters escaped, so this match relies on folder names without any.
    EXPECT_EQ(common(windows.pageMap, nativeFolder(windows.folder.path()) + "\\tiles.bin"),
              common(native.pageMap, native.folder.path().string() + "/tiles.bin"));
    // Equal pages alone would not prove that the path is shown, as both could lack it. The title
    // settles that for the native page, and the comparison carries it over to the other.
    EXPECT_NE(native.pageMap.find("<title>Page map of " + native.folder.path().string() + "/tiles.bin</title>"),
              std::string::npos);
}

}  // namespace
}  // namespace tilesift::test
