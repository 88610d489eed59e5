// The report written to its file: whole, beside the input, or not at all;
// never over an input file, whichever name leads to it.

#include "report/report_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/test_files.h"
#include "map16/map16.h"
#include "report/report_text.h"
#include "search/search.h"
#include "support/made_inputs.h"
#include "support/named_cases.h"
#include "support/outcome_names.h"
#include "support/tile_records.h"

namespace tilesift {
namespace {

using test::PrintTo;
using test::reportText;
using test::searchOf;
using test::TempDir;
using test::writeFile;

const Outcome REPORT_WRITTEN = OutputResult{Output::report, OutputWriting::written};
const Outcome REPORT_NOT_CREATED = OutputResult{Output::report, OutputWriting::notCreated};

// How a report's writing ended, as the analysis would end with it.
Outcome outcomeOf(const Expected<Done>& written) {
    return written ? REPORT_WRITTEN : written.ending();
}

// The identities of the files at `paths` that open, as the analysis hands
// them to the report.
std::vector<FileIdentity> inputsAt(const std::vector<std::string>& paths) {
    std::vector<FileIdentity> inputs;
    for (const std::string& path : paths) {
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
    void (*prepare)(const fs::path& dir);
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
    c.prepare(dir.path());
    const std::string entered = (dir / c.entered).string();
    EXPECT_EQ(outcomeOf(writeReport(entered, search, inputsAt({entered}))), c.outcome);
    EXPECT_EQ(fs::symlink_status(dir / "page.txt").type(), c.left);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
        EXPECT_FALSE(entry.path().string().ends_with(".tilesift-tmp")) << entry.path();
    }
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
                        writeFile(dir / "old" / "report.txt", std::string(100000, 'x'));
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
    std::map<std::string, std::string> before;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        before[entry.path().filename().string()] = test::readFile(entry.path());
    }

    const Outcome outcome = outcomeOf(writeReport(entered, search, inputsAt({entered, companion})));

    EXPECT_EQ(outcome, c.report ? REPORT_WRITTEN : REPORT_NOT_CREATED);
    for (const auto& [name, bytes] : before) {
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
                                                         fs::create_hard_link(dir / "pageG.bin", dir / "page.txt");
                                                     },
                                                     "page.bin", "page.bin.txt"},
                                         InputBeside{"AReportNameThatOnlyLooksLikeTheMap16File",
                                                     [](const auto& dir) {
                                                         writeFile(dir / "page.bin", "tiles");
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

}  // namespace
}  // namespace tilesift
