// Where the report goes: beside the input, never over an input file
// whatever name leads to it, and nowhere that a link another user planted
// in a shared folder leads. The rows are RunCase's (run_case.h).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_case.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// ---------------------------------------------------------------------------
// Where the report goes. An input file is never replaced, whatever name
// leads to it; an existing report is.

INSTANTIATE_TEST_SUITE_P(
    ReportDestination, ToolRun,
    testing::Values(
        RunCase{.name = "BesideTheInput",
                .makeFiles = TILES,
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "ExistingReportIsReplaced",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tiles.txt", std::string(5000, 'o')}}},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "InputNamedTxt",
                .makeFiles = Files{.files = {{"tiles.txt", TWO_EQUAL_TILES}}},
                .typed = "tiles.txt\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt.txt", twoEqualTilesReport("tiles.txt")}}},
        RunCase{.name = "ReportNameLinksToTheInput",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}}, .links = {{"tiles.txt", "tiles.bin"}}},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.bin.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "ReportNameIsAHardLinkToTheInput",
                .makeFiles =
                    [](const fs::path& folder) {
                        TILES(folder);
                        fs::create_hard_link(folder / "tiles.bin", folder / "tiles.txt");
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.bin.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "ReportNameLinksToTheCompanion",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tilesG.bin", actsLikeBytes({1, 1})}},
                                   .links = {{"tiles.txt", "tilesG.bin"}}},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + G_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                .written = {{"tiles.bin.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "BothReportNamesLinkToTheInput",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}},
                                   .links = {{"tiles.txt", "tiles.bin"}, {"tiles.bin.txt", "tiles.bin"}}},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED + closing()},
        // The report replaces the link's target; the link stays.
        RunCase{
            .name = "ReportNameLinksToAnOlderReport",
            .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"old/report.txt", std::string(5000, 'o')}},
                               .links = {{"tiles.txt", "old/report.txt"}}},
            .typed = "tiles.bin\n",
            .console = BANNER + PROMPT + REPORTED + closing(),
            .written = {{"old/report.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "ReportNameIsAFolder",
                .makeFiles = Files{.folders = {"tiles.txt"}, .files = {{"tiles.bin", TWO_EQUAL_TILES}}},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED + closing()}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Links that another user planted in a folder that everyone may write to,
// to lead the report elsewhere (as root, say, over a file of the system's,
// or over the Map16 file itself): the report goes nowhere the system would
// not follow a link to itself. A link of one's own is followed as before.

// "shared", a folder that everyone may write to, with its sticky bit, as
// /tmp is, holding the Map16 file x.bin; and "elsewhere", with precious.txt.
void sharedFolder(const fs::path& folder) {
    fs::create_directory(folder / "shared");
    fs::permissions(folder / "shared", fs::perms(01777));
    writeFile(folder / "shared/x.bin", TWO_EQUAL_TILES);
    fs::create_directory(folder / "elsewhere");
    writeFile(folder / "elsewhere/precious.txt", "precious");
}

// A link from `link` to `target` that the user nobody made.
void plantLink(const fs::path& link, const std::string& target) {
    fs::create_symlink(target, link);
    if (lchown(link.c_str(), NOBODY, NOBODY) != 0) {
        GTEST_SKIP() << "no link can be given to another user here: " << std::strerror(errno);
    }
}

RunCase plantedLink(std::string name, std::string target, bool protectedSymlinks, std::string console,
                    std::vector<std::pair<std::string, std::string>> written = {}) {
    return RunCase{.name = std::move(name),
                   .platform = onlyPosix("links of another user"),
                   .makeFiles =
                       [target](const fs::path& folder) {
                           sharedFolder(folder);
                           plantLink(folder / "shared/x.txt", target);
                       },
                   .typed = "shared/x.bin\n",
                   .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + std::move(console) + closing(),
                   .written = std::move(written),
                   .protectedSymlinks = protectedSymlinks};
}

INSTANTIATE_TEST_SUITE_P(
    PlantedLinks, ToolRun,
    testing::Values(plantedLink("ToAnotherFile", "../elsewhere/precious.txt", true, REPORT_NOT_CREATED),
                    plantedLink("ThatLeadsNowhere", "../elsewhere/new.txt", true, REPORT_NOT_CREATED),
                    plantedLink("ToTheMap16File", "x.bin", true, REPORT_NOT_CREATED),
                    // Where the system follows such links, the open files still tell that
                    // the report's name leads to the Map16 file.
                    plantedLink("ToTheMap16FileWhereTheSystemFollowsIt", "x.bin", false, REPORT_CREATED,
                                {{"shared/x.bin.txt", twoEqualTilesReport("shared/x.bin")}}),
                    RunCase{.name = "OwnLinkInASharedFolder",
                            .platform = onlyPosix("links of another user"),
                            .makeFiles =
                                [](const fs::path& folder) {
                                    sharedFolder(folder);
                                    fs::create_symlink("../elsewhere/precious.txt", folder / "shared/x.txt");
                                },
                            .typed = "shared/x.bin\n",
                            .console = BANNER + PROMPT + REPORTED + closing(),
                            .written = {{"elsewhere/precious.txt", twoEqualTilesReport("shared/x.bin")}},
                            .protectedSymlinks = true},
                    RunCase{.name = "AnotherUsersLinkInAFolderOfTheirs",
                            .platform = onlyPosix("links of another user"),
                            .makeFiles =
                                [](const fs::path& folder) {
                                    sharedFolder(folder);
                                    fs::permissions(folder / "shared", fs::perms(0777));
                                    plantLink(folder / "shared/x.txt", "../elsewhere/precious.txt");
                                },
                            .typed = "shared/x.bin\n",
                            .console = BANNER + PROMPT + REPORTED + closing(),
                            .written = {{"elsewhere/precious.txt", twoEqualTilesReport("shared/x.bin")}},
                            .protectedSymlinks = true}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::test
