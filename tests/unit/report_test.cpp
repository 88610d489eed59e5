/*
 * Checks the duplicate report from its wording to its place on disk. Short lists of numbers become
 * tiles, findDuplicates turns those into a search, and the tests compare the text written for that
 * search with literal rows and sentences. The file tests prepare a temporary folder first, then
 * take the identities of the inputs, call writeReport and look at what the folder holds; their
 * expected content comes from the same text writer, so the layout itself is pinned only by the
 * text tests. The last tests fork a child that dies by a signal in the middle of a draft, and the
 * parent inspects what remains.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "map16/map16.h"
#include "support/named_cases.h"
#include "output/output_draft.h"
#include "harness/program_run.h"
#include "report/report_file.h"
#include "report/report_text.h"
#include "support/outcome_names.h"
#include "support/tile_records.h"
#include "harness/test_files.h"

namespace tilesift {
namespace {

using test::PrintTo;
using test::TempDir;
using test::writeFile;

// Typed as Outcome, not OutputResult, so that the cases can hold them and EXPECT_EQ can compare
// them directly with what outcomeOf returns.
const Outcome REPORT_WRITTEN = OutputResult{Output::report, OutputWriting::written};
const Outcome REPORT_NOT_CREATED = OutputResult{Output::report, OutputWriting::notCreated};

// How a report's writing ended, as the analysis would end with it.
Outcome outcomeOf(const Expected<Done>& written) {
    // The ending is asked for only when there is no value, that is, when the writing did not
    // succeed.
    return written ? REPORT_WRITTEN : written.ending();
}

// Dereferences the result without a check, so it is meant for tiles whose search is expected to
// succeed. The overload for plain values ends here too.
DuplicateSearch searchOf(const Map16Tiles& tiles) {
    return std::move(*findDuplicates(tiles));
}

// Tiles numbered from 0 whose words are the given values, so that equal
// values make duplicates.
DuplicateSearch searchOf(const std::vector<std::uint16_t>& values) {
    // One tile per value, so a tile's number is the position of its value in the list.
    Map16Tiles tiles = std::move(*allocateTiles(static_cast<TileNumber>(values.size()), false));
    for (std::size_t t = 0; t < values.size(); ++t) {
        // All four words take the value and the last member stays 0, so two tiles are equal
        // exactly when their values are: {4, 4, 5} makes tiles 0 and 1 duplicates and leaves tile
        // 2 alone.
        test::setTile(tiles, t, test::Map16Tile{{values[t], values[t], values[t], values[t]}, 0});
    }
    return searchOf(tiles);
}

// Passes no first tile, which selects the note about relative numbers and counts from 0. The file
// tests use this text as the content they expect.
std::string reportText(std::string_view path, const DuplicateSearch& search) {
    std::ostringstream report;
    writeReportText(report, path, search);
    return report.str();
}

TEST(ReportText, LaysOutTheGroupsUnderTheirLowestTile) {
    // Value 1 sits at tiles 1, 3 and 5 and value 2 at tiles 2 and 4, which gives two rows. Tile 0
    // has no equal and gets none. The count of 2 is the number of groups, not of the five tiles in
    // them. The text is compared whole, so the missing line break after the last rule is checked
    // as well.
    EXPECT_EQ(reportText("C:\\work\\page1.bin", searchOf({0, 1, 2, 1, 2, 1})),
              "Duplicate tiles found in C:\\work\\page1.bin\n"
              "(Tile numbers are relative - the first tile in the file will always be called 0,\n"
              "no matter what tile number it actually is in Lunar Magic.)\n"
              "\n"
              "6 tiles (0x6) were found, of which 2 (0x2) have one or more duplicates.\n"
              "\n"
              " Tile number | List of duplicates\n"
              "-------------|------------------------ --- -- -\n"
              "        1    | 3, 5\n"
              "-------------|------------------------ --- -- -\n"
              "        2    | 4\n"
              "-------------|------------------------ --- -- -");
}

TEST(ReportText, SaysHasForASingleTileWithDuplicates) {
    // Tiles 0 and 1 form the one group, so the count is 1 and the verb singular. The line breaks
    // in the searched text make it match the whole line.
    const std::string text = reportText("a.bin", searchOf({4, 4, 5}));
    EXPECT_NE(text.find("\n3 tiles (0x3) were found, of which 1 (0x1) has one or more duplicates.\n\n"),
              std::string::npos)
        << text;
}

TEST(ReportText, CountsTilesInDecimalAndHexadecimal) {
    std::vector<std::uint16_t> values(300);
    for (std::size_t t = 0; t < values.size(); ++t) {
        // Tiles 200 to 299 repeat the values of tiles 0 to 99, while tiles 100 to 199 stay alone.
        // That makes 100 groups (0x64) among 300 tiles (0x12C), two numbers that read differently
        // in the two bases.
        values[t] = static_cast<std::uint16_t>(t % 200);
    }
    const std::string text = reportText("a.bin", searchOf(values));
    EXPECT_NE(text.find("\n300 tiles (0x12C) were found, of which 100 (0x64) have one or more duplicates.\n\n"),
              std::string::npos);
}

// A group's head and its row, the head numbered with one to five digits.
struct AlignedRow {
    std::string name;
    // Number of the group's lowest tile. Its only duplicate is the tile right after it.
    TileNumber head;
    // The row with the line breaks around it, so that a search for it cannot match part of a
    // longer row.
    const char* row;
};

class ReportRows : public testing::TestWithParam<AlignedRow> {};

TEST_P(ReportRows, AlignTheBarUnderTheHeadersUpToFourDigits) {
    const AlignedRow& c = GetParam();
    // Every tile different but the head and the tile after it.
    Map16Tiles tiles = std::move(*allocateTiles(c.head + 2, false));
    // There are head + 2 tiles, the last of them numbered head + 1. For now each gets words of its
    // own, that last one included.
    for (std::size_t t = 0; t < static_cast<std::size_t>(tiles.tileCount); ++t) {
        // A word holds 16 bits, so the number is split over two. With the low half alone, tile
        // 0x10000 would equal tile 0 and add a group the case does not expect; here it becomes {0,
        // 1} against {0, 0}.
        const auto low = static_cast<std::uint16_t>(t), high = static_cast<std::uint16_t>(t >> 16);
        test::setTile(tiles, t, test::Map16Tile{{low, high, 0, 0}, 0});
    }
    // Overwrites the last tile with a copy of the head, which makes these two the only group. It
    // has to come after the loop, which would otherwise set the tile again.
    test::setTile(tiles, static_cast<std::size_t>(c.head) + 1, test::tileAt(tiles, static_cast<std::size_t>(c.head)));
    const std::string text = reportText("a.bin", searchOf(tiles));
    EXPECT_NE(text.find(c.row), std::string::npos) << c.row;
}

// The heads lie on both sides of each step in the number of hexadecimal digits. A head is filled
// up to four columns and followed by a space and the bar: F takes three blanks of filling, FFFF
// none. 10000 is wider than the columns and moves the bar one place to the right instead of being
// cut.
INSTANTIATE_TEST_SUITE_P(ReportText, ReportRows,
                         testing::Values(AlignedRow{"HeadF", 0xF, "\n        F    | 10\n"},
                                         AlignedRow{"Head10", 0x10, "\n        10   | 11\n"},
                                         AlignedRow{"HeadFF", 0xFF, "\n        FF   | 100\n"},
                                         AlignedRow{"Head100", 0x100, "\n        100  | 101\n"},
                                         AlignedRow{"HeadFFF", 0xFFF, "\n        FFF  | 1000\n"},
                                         AlignedRow{"Head1000", 0x1000, "\n        1000 | 1001\n"},
                                         AlignedRow{"HeadFFFF", 0xFFFF, "\n        FFFF | 10000\n"},
                                         AlignedRow{"Head10000", 0x10000, "\n        10000 | 10001\n"}),
                         testing::PrintToStringParamName());

TEST(ReportText, NumbersTheTilesAsTheEditorDoesFromTheFirstTileGiven) {
    std::ostringstream report;
    // The first tile is added to heads and duplicates alike: tile 1 is printed as 201, and its
    // duplicates 3 and 5 as 203 and 205. The tile counts stay as they are, and the note names the
    // first tile instead of calling the numbers relative.
    writeReportText(report, "page2.bin", searchOf({0, 1, 2, 1, 2, 1}), 0x200);
    EXPECT_EQ(report.str(),
              "Duplicate tiles found in page2.bin\n"
              "(Tile numbers are as in Lunar Magic: the first tile in the file is tile 200.)\n"
              "\n"
              "6 tiles (0x6) were found, of which 2 (0x2) have one or more duplicates.\n"
              "\n"
              " Tile number | List of duplicates\n"
              "-------------|------------------------ --- -- -\n"
              "        201  | 203, 205\n"
              "-------------|------------------------ --- -- -\n"
              "        202  | 204\n"
              "-------------|------------------------ --- -- -");
}

// Two equal tiles from a first tile: the fill goes with the number printed.
struct FirstTileRow {
    std::string name;
    TileNumber firstTile;
    // End of the sentence that names the first tile, in hexadecimal without a prefix.
    const char* note;
    const char* row;
};

class ReportFromFirstTile : public testing::TestWithParam<FirstTileRow> {};

TEST_P(ReportFromFirstTile, FillsAfterTheNumberPrinted) {
    const FirstTileRow& c = GetParam();
    std::ostringstream report;
    // The two tiles are 0 and 1 in the file, so the head is printed as the first tile itself and
    // its duplicate as the number after it.
    writeReportText(report, "a.bin", searchOf({3, 3}), c.firstTile);
    EXPECT_NE(report.str().find(c.note), std::string::npos) << report.str();
    EXPECT_NE(report.str().find(c.row), std::string::npos) << report.str();
    // The counts depend on the file alone and are the same for whatever first tile is given.
    EXPECT_NE(report.str().find("\n2 tiles (0x2) were found, of which 1 (0x1) has"), std::string::npos);
}

// A first tile of 0 that is given explicitly still brings the note naming tile 0, unlike a call
// without one. FFF and FFFF have a duplicate one digit longer than the head, yet the filling
// follows the head. From 7FFFFFFE the duplicate is 7FFFFFFF, the largest signed 32-bit number,
// which must come out without overflow.
INSTANTIATE_TEST_SUITE_P(
    ReportText, ReportFromFirstTile,
    testing::Values(
        FirstTileRow{"From0", 0, "the first tile in the file is tile 0.)", "\n        0    | 1\n"},
        FirstTileRow{"FromF", 0xF, "the first tile in the file is tile F.)", "\n        F    | 10\n"},
        FirstTileRow{"FromFE", 0xFE, "the first tile in the file is tile FE.)", "\n        FE   | FF\n"},
        FirstTileRow{"FromFFF", 0xFFF, "the first tile in the file is tile FFF.)", "\n        FFF  | 1000\n"},
        FirstTileRow{"FromFFFF", 0xFFFF, "the first tile in the file is tile FFFF.)", "\n        FFFF | 10000\n"},
        FirstTileRow{"From7FFFFFFE", 0x7FFFFFFE, "the first tile in the file is tile 7FFFFFFE.)",
                     "\n        7FFFFFFE | 7FFFFFFF\n"}),
    testing::PrintToStringParamName());

TEST(ReportText, ListsLargeGroupsInFullWithoutATrailingLineBreak) {
    // One group of 70000 tiles: head 0 and the duplicates 1 to 69999, the last printed as 1116F.
    // The list passes from four digits to five at FFFF, 10000.
    const DuplicateSearch search = searchOf(std::vector<std::uint16_t>(70000, 1));
    const std::string text = reportText("a.bin", search);
    EXPECT_NE(text.find("        0    | 1, 2, 3, "), std::string::npos);
    EXPECT_NE(text.find(", FFFF, 10000, "), std::string::npos);
    EXPECT_TRUE(text.ends_with(", 1116F\n-------------|------------------------ --- -- -"))
        << text.substr(text.size() - 80);
    // The first bar found is the one in the column headings. Cutting there drops the introduction,
    // which has commas of its own; the headings and rules that remain have none. The 69999
    // duplicates therefore give 69998 commas.
    const std::string row = text.substr(text.find(" | "));
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 69998);
}

// The identities of the files at `paths` that open, as the analysis hands
// them to the report.
std::vector<FileIdentity> inputsAt(const std::vector<std::string>& paths) {
    std::vector<FileIdentity> inputs;
    for (const std::string& path : paths) {
        // A path that does not open is left out rather than reported, so callers may name files
        // that a case never made, such as a missing companion.
        if (const std::optional<InputFile> file = openInput(path)) {
            inputs.push_back(file->identity);
        }
    }
    return inputs;
}

namespace fs = std::filesystem;

// The report on two equal tiles, in a folder prepared for each case: the
// outcome, and what is left at page.txt.
struct ReportPlace {
    std::string name;
    // Takes the lambdas of the table, which capture nothing and so convert to a plain function
    // pointer.
    void (*prepare)(const fs::path& dir);
    // Name relative to the temporary folder. The file itself need not exist: no case here makes a
    // page.bin.
    const char* entered;
    Outcome outcome;
    fs::file_type left;   // what page.txt is afterwards
    const char* content;  // what a file left there (or at a link's target) holds; nullptr: the report
};

class WriteReportInto : public testing::TestWithParam<ReportPlace> {};

TEST_P(WriteReportInto, WritesTheWholeReportOrSaysWhyNot) {
    const ReportPlace& c = GetParam();
    const DuplicateSearch search = searchOf({1, 1});
    TempDir dir;
    // Must run before the identities are taken below, or an input made by the case would not be
    // among them.
    c.prepare(dir.path());
    const std::string entered = (dir / c.entered).string();
    EXPECT_EQ(outcomeOf(writeReport(entered, search, inputsAt({entered}))), c.outcome);
    // symlink_status looks at the name itself and does not follow it, so a link that was replaced
    // by a regular file would show.
    EXPECT_EQ(fs::symlink_status(dir / "page.txt").type(), c.left);
    // Goes into subfolders too, since a draft for a linked report would lie beside the link's
    // target in "old".
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
        EXPECT_FALSE(entry.path().string().ends_with(".tilesift-tmp")) << entry.path();
    }
    // This check does follow links, so a report behind a link is read as well. A folder, FIFO or
    // device is passed over; opening a FIFO without a writer would block the test.
    if (fs::is_regular_file(dir / "page.txt")) {
        EXPECT_EQ(test::readFile(dir / "page.txt"), c.content ? c.content : reportText(entered, search));
    }
}

INSTANTIATE_TEST_SUITE_P(
    WriteReport, WriteReportInto,
    testing::Values(
        ReportPlace{"NoReportYet", [](const auto&) {}, "page.bin", REPORT_WRITTEN, fs::file_type::regular, nullptr},
        ReportPlace{"ALongerReportFromBefore",
                    [](const auto& dir) { writeFile(dir / "page.txt", std::string(100000, 'x')); }, "page.bin",
                    REPORT_WRITTEN, fs::file_type::regular, nullptr},
        ReportPlace{"AFolderInTheReportsPlace", [](const auto& dir) { fs::create_directory(dir / "page.txt"); },
                    "page.bin", REPORT_NOT_CREATED, fs::file_type::directory, nullptr},
        // The report replaces the link's target, beside it; the link stays.
        ReportPlace{"ALinkToAReportFromBefore",
                    [](const auto& dir) {
                        fs::create_directory(dir / "old");
                        // Far longer than the new report, so any remainder of the old text would
                        // make the comparison fail.
                        writeFile(dir / "old" / "report.txt", std::string(100000, 'x'));
                        // A relative target is resolved from the folder of the link, not from the
                        // working directory of the test.
                        fs::create_symlink(fs::path("old") / "report.txt", dir / "page.txt");
                    },
                    "page.bin", REPORT_WRITTEN, fs::file_type::symlink, nullptr},
        // Neither is a report, and neither is touched (a FIFO without a
        // reader does not hold the writing up). The device is one of the
        // test's own where it may make one, so that a faulty tool would not
        // replace one the system needs; a FIFO otherwise.
        ReportPlace{"AFifoInTheReportsPlace", [](const auto& dir) { mkfifo((dir / "page.txt").c_str(), 0644); },
                    "page.bin", REPORT_NOT_CREATED, fs::file_type::fifo, nullptr},
        ReportPlace{"ALinkToADevice",
                    [](const auto& dir) {
                        if (mknod((dir / "device").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {  // like /dev/full
                            mkfifo((dir / "device").c_str(), 0644);
                        }
                        fs::create_symlink("device", dir / "page.txt");
                    },
                    "page.bin", REPORT_NOT_CREATED, fs::file_type::symlink, nullptr},
        ReportPlace{"BothReportNamesAreTheMap16File",
                    [](const auto& dir) {
                        writeFile(dir / "page.txt", "tiles");
                        // With page.txt entered, the report's usual name is the input itself and
                        // the second choice, page.txt.txt, links back to it. No name is left to
                        // write to.
                        fs::create_symlink(dir / "page.txt", dir / "page.txt.txt");
                    },
                    "page.txt", REPORT_NOT_CREATED, fs::file_type::regular, "tiles"}),
    testing::PrintToStringParamName());

// Where the report goes when its name leads to an input file: the entered
// path followed by ".txt"; nowhere when that does too. The Map16 file is
// page.bin unless the case says otherwise, its companion pageG.bin.
struct InputBeside {
    std::string name;
    void (*prepare)(const fs::path& dir);
    const char* entered;
    const char* report;  // nullptr: none is written
};

class ReportBesideInputs : public testing::TestWithParam<InputBeside> {};

TEST_P(ReportBesideInputs, NeverReplacesAnInputFile) {
    const InputBeside& c = GetParam();
    const DuplicateSearch search = searchOf({1, 1});
    TempDir dir;
    c.prepare(dir.path());
    const std::string entered = (dir / c.entered).string();
    const std::string companion = (dir / c.entered).replace_filename("pageG.bin").string();
    // Contents by name before the writing. Links are read through, so a link's name stands for the
    // bytes of its target.
    std::map<std::string, std::string> before;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        before[entry.path().filename().string()] = test::readFile(entry.path());
    }

    const Outcome outcome = outcomeOf(writeReport(entered, search, inputsAt({entered, companion})));

    EXPECT_EQ(outcome, c.report ? REPORT_WRITTEN : REPORT_NOT_CREATED);
    for (const auto& [name, bytes] : before) {
        // Only the name the report went to may change. When no report is expected, each file is
        // compared.
        if (!c.report || name != c.report) {
            EXPECT_EQ(test::readFile(dir / name), bytes) << name;
        }
    }
    if (c.report) {
        EXPECT_EQ(test::readFile(dir / c.report), reportText(entered, search));
    }
}

INSTANTIATE_TEST_SUITE_P(WriteReport, ReportBesideInputs,
                         testing::Values(InputBeside{"AMap16FileEndingInTxt",
                                                     [](const auto& dir) { writeFile(dir / "tiles.txt", "tiles"); },
                                                     "tiles.txt", "tiles.txt.txt"},
                                         InputBeside{"OneThatMayNotBeWritten",
                                                     [](const auto& dir) {
                                                         writeFile(dir / "tiles.txt", "tiles");
                                                         // Still readable, so it opens as an input. The mode
                                                         // alone would not protect it: on POSIX systems a
                                                         // rename over a file needs write permission for the
                                                         // folder, not for the file.
                                                         fs::permissions(dir / "tiles.txt", fs::perms(0444));
                                                     },
                                                     "tiles.txt", "tiles.txt.txt"},
                                         InputBeside{"AReportNameLinkedToTheMap16File",
                                                     [](const auto& dir) {
                                                         writeFile(dir / "page.bin", "tiles");
                                                         fs::create_symlink(dir / "page.bin", dir / "page.txt");
                                                     },
                                                     "page.bin", "page.bin.txt"},
                                         InputBeside{"AReportNameThatIsTheCompanionUnderAnotherName",
                                                     [](const auto& dir) {
                                                         writeFile(dir / "page.bin", "tiles");
                                                         writeFile(dir / "pageG.bin", "tiles");
                                                         // A hard link has no target to resolve and its path
                                                         // differs from the companion's, so only the identity
                                                         // of the file shows that they are the same.
                                                         fs::create_hard_link(dir / "pageG.bin", dir / "page.txt");
                                                     },
                                                     "page.bin", "page.bin.txt"},
                                         InputBeside{"AReportNameThatOnlyLooksLikeTheMap16File",
                                                     [](const auto& dir) {
                                                         writeFile(dir / "page.bin", "tiles");
                                                         // A separate file with an identity of its own: an
                                                         // earlier report, which is replaced even though its
                                                         // name differs from the input's only in the
                                                         // extension.
                                                         writeFile(dir / "page.txt", "old report");
                                                     },
                                                     "page.bin", "page.txt"},
                                         InputBeside{"BothReportNamesLeadToTheMap16File",
                                                     [](const auto& dir) {
                                                         writeFile(dir / "tiles.txt", "tiles");
                                                         fs::create_symlink(dir / "tiles.txt", dir / "tiles.txt.txt");
                                                     },
                                                     "tiles.txt", nullptr}),
                         testing::PrintToStringParamName());

// A signal that ends the tool while a draft is half written. In a child of
// the test, which the signal ends: the draft is opened over a longer
// report, written in part, and the signal raised. The previous report is
// then there byte for byte, and nothing else: the draft beside it removed,
// or, where no file may be made in the folder (as the user nobody, when
// the test runs as root), the report written in place put back.
struct DraftEnding {
    std::string name;
    int signal;
    // Whether the folder is closed to new files, which leaves only writing over the report itself.
    bool inPlace;
};

class DraftEndedBySignal : public testing::TestWithParam<DraftEnding> {};

TEST_P(DraftEndedBySignal, WhileWrittenLeavesThePreviousReport) {
    const DraftEnding& c = GetParam();
    // Why the child did not get as far as the signal, by its exit status.
    const auto stoppedShort = [](int status) -> std::string {
        // WEXITSTATUS has a meaning only for a child that exited by itself. The numbers below are
        // those the child passes to _exit and have to be changed together with them.
        if (!WIFEXITED(status)) return "ended otherwise";
        switch (WEXITSTATUS(status)) {
            case 2:
                return "cannot become the user nobody";
            case 3:
                return "no draft opened";
            case 4:
                return "the signal did not end it";
            default:
                return "exit status " + std::to_string(WEXITSTATUS(status));
        }
    };
    // Longer than the text the child writes, so a report that was cut or partly overwritten and
    // not restored differs from it.
    const std::string previous = "the previous report\n" + std::string(100000, 'o');
    TempDir dir;
    writeFile(dir / "page.txt", previous);
    if (c.inPlace) {
        // The file is opened to all users because the child may run as another one than its owner.
        // The folder loses its write permission, so nothing can be created or renamed in it.
        fs::permissions(dir / "page.txt", fs::perms(0666));
        fs::permissions(dir.path(), fs::perms(0555));
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves only by the signal or by _exit. Returning would carry on with the tests in
    // a second process, and _exit also skips the exit handlers and the buffered output inherited
    // from the parent.
    if (child == 0) {
        const rlimit noCore{0, 0};  // SIGQUIT would leave a core file behind
        setrlimit(RLIMIT_CORE, &noCore);
        // Root is not held back by permission bits, so the folder would not be closed to it. The
        // groups and the group ID go first, because after setuid the process may no longer change
        // them.
        if (c.inPlace && getuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(test::NOBODY) != 0 || setuid(test::NOBODY) != 0)) {
            _exit(2);
        }
        DraftOpening opening = OutputDraft::open(dir / "page.txt", {});
        if (!opening.draft) {
            _exit(3);
        }
        opening.draft->write("the new report, cut short\n");
        // Raised while the draft is open and unfinished. Control comes back only if the signal was
        // ignored or handled without ending the process, which status 4 then reports.
        raise(c.signal);
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Makes the folder writable again before the checks, so that its file can be removed whatever
    // they find.
    fs::permissions(dir.path(), fs::perms(0755));

    // The child has to die of this very signal. A clean-up that ended in a normal exit would fail
    // here, even with the report intact.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << stoppedShort(status);
    EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{"page.txt"});
    // Compared inside EXPECT_TRUE, which keeps the 100000 characters out of a failure message.
    EXPECT_TRUE(test::readFile(dir / "page.txt") == previous);
}

// Each of the four signals is tried both ways, with a draft beside the report and with the report
// written in place, as the two are undone differently: by removing a file or by putting the old
// content back.
INSTANTIATE_TEST_SUITE_P(OutputDraft, DraftEndedBySignal,
                         testing::Values(DraftEnding{"Sigint", SIGINT, false}, DraftEnding{"Sigterm", SIGTERM, false},
                                         DraftEnding{"Sighup", SIGHUP, false}, DraftEnding{"Sigquit", SIGQUIT, false},
                                         DraftEnding{"SigintInPlace", SIGINT, true},
                                         DraftEnding{"SigtermInPlace", SIGTERM, true},
                                         DraftEnding{"SighupInPlace", SIGHUP, true},
                                         DraftEnding{"SigquitInPlace", SIGQUIT, true}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
