// How the report is written: all or nothing where writing fails (a full
// file system, a file size limit, in place), keeping the owner, attributes
// and permissions of the report it replaces (natively, and as Wine makes
// them), in a folder that may not be written to, and by several runs at
// once. The rows are RunCase's (run_case.h).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/run_case.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

INSTANTIATE_TEST_SUITE_P(ReportWriteFailure, ToolRun,
                         testing::Values(RunCase{.name = "RemovesTheReportCutShort",
                                                 .makeFiles = Files{.files = {{"many.bin", fortyPairs()}}},
                                                 .typed = "many.bin\n",
                                                 .limits = {.failingWritesBeyond = 1024},
                                                 .console = BANNER + PROMPT + NOT_WRITTEN + closing()}),
                         testing::PrintToStringParamName());

// Writing that fails keeps the previous report or leaves none: never a
// report cut short, never a temporary file. "small" is a full file system,
// or a folder under a file size limit.
RunCase failedWrite(std::string name, Files files) {
    return RunCase{.name = std::move(name),
                   .makeFiles = std::move(files),
                   .fullFileSystem = true,
                   .typed = "small/many.bin\n",
                   .console = BANNER + PROMPT + NOT_WRITTEN + closing()};
}

INSTANTIATE_TEST_SUITE_P(
    FailedWrite, ToolRun,
    testing::Values(
        failedWrite("NoReportBefore", Files{.files = {{"small/many.bin", fortyPairs()}}}),
        failedWrite("PreviousReportKept",
                    Files{.files = {{"small/many.bin", fortyPairs()}, {"small/many.txt", "the previous report"}}}),
        // The link stays, and so does its target's text.
        failedWrite("LinkToAReportOnTheFullFileSystem",
                    Files{.files = {{"small/reports/many.txt", "the previous report"}, {"many.bin", fortyPairs()}},
                          .links = {{"small/many.bin", "../many.bin"}, {"small/many.txt", "reports/many.txt"}}})),
    testing::PrintToStringParamName());

// Where the report is written in place, a failed write puts its previous
// bytes back; a report whose bytes cannot be kept, as one that may not be
// read, is not written there at all.
struct InPlaceCase {
    std::string name;
    const char* what;
    fs::perms reportMode;
    std::string console;
};

class ReportWriteInPlace : public testing::TestWithParam<InPlaceCase> {};

TEST_P(ReportWriteInPlace, InPlaceFailureKeepsThePreviousReport) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "the Windows program runs under Wine as the test's own user";
    }
    const InPlaceCase& c = GetParam();
    const ProgramCopy program(toolUnderTest().command.front());
    TempDir folder;
    writeFile(folder / "many.bin", fortyPairs());
    writeFile(folder / "many.txt", "the previous report");
    fs::permissions(folder / "many.txt", c.reportMode);
    fs::permissions(folder.path(), fs::perms(0555));
    const auto before = folderContents(folder.path());

    const ProgramRun run = runProgram({program.path().string()}, folder.path(), "many.bin\n",
                                      {.failingWritesBeyond = 1024, .unprivileged = true});
    fs::permissions(folder.path(), fs::perms(0755));

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + c.console + closing())) << c.what;
    EXPECT_EQ(run.status, "exit status 0") << c.what;
    EXPECT_EQ(folderContents(folder.path()), before) << c.what;
    EXPECT_EQ(fs::status(folder / "many.txt").permissions(), c.reportMode) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, ReportWriteInPlace,
                         testing::Values(InPlaceCase{"WritingFails", "writing fails", fs::perms(0666), NOT_WRITTEN},
                                         InPlaceCase{"TheReportMayNotBeRead", "the report may not be read",
                                                     fs::perms(0622),
                                                     G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED}),
                         testing::PrintToStringParamName());

// ACL entries of the form the system keeps them in: a header, then entries
// of a tag, permissions and an id. Here: the owner rw-, the user 4242 r--,
// the group r--, the mask r--, others r--: more than the permission bits
// can say.
std::string accessControlList() {
    std::string bytes;
    const auto add = [&bytes](std::uint32_t value, int size) {
        for (int k = 0; k < size; ++k) {
            bytes += static_cast<char>(value >> (8 * k));
        }
    };
    add(2, 4);  // version
    const std::uint32_t entries[][3] = {
        {0x01, 6, 0xFFFFFFFF}, {0x02, 4, 4242}, {0x04, 4, 0xFFFFFFFF}, {0x10, 4, 0xFFFFFFFF}, {0x20, 4, 0xFFFFFFFF}};
    for (const auto& [tag, permissions, id] : entries) {
        add(tag, 2);
        add(permissions, 2);
        add(id, 4);
    }
    return bytes;
}

std::optional<std::string> attribute(const fs::path& file, const char* name) {
    char value[256];
    const ssize_t size = getxattr(file.c_str(), name, value, sizeof value);
    return size < 0 ? std::nullopt : std::optional<std::string>(std::string(value, static_cast<std::size_t>(size)));
}

// Root replacing another user's report: the report stays the user's, with
// its extended attributes and ACL, but a report is no program, so no
// setuid, setgid or sticky bit comes with it.
TEST(ReportWrite, KeepsTheOwnerAndAttributesOfTheReportItReplacesButNoSetuidBits) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "no owners or permission bits on Windows";
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    writeFile(folder / "tiles.txt", "the previous report");
    const fs::path report = folder / "tiles.txt";
    const std::string acl = accessControlList();
    if (setxattr(report.c_str(), "user.tilesift-test", "kept", 4, 0) != 0 ||
        setxattr(report.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "no extended attributes or ACLs here: " << std::strerror(errno);
    }
    ASSERT_EQ(chown(report.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chmod(report.c_str(), 06777), 0);  // which the ACL's entries take on too
    const std::optional<std::string> aclBefore = attribute(report, "system.posix_acl_access");
    ASSERT_TRUE(aclBefore.has_value());

    const ProgramRun run = runTool(folder.path(), "tiles.bin\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(readFile(report), twoEqualTilesReport("tiles.bin"));
    struct stat status {};
    ASSERT_EQ(stat(report.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, NOBODY);
    EXPECT_EQ(status.st_gid, NOBODY);
    EXPECT_EQ(status.st_mode & 07777, 0777u);
    EXPECT_EQ(attribute(report, "user.tilesift-test"), "kept");
    EXPECT_EQ(attribute(report, "system.posix_acl_access"), aclBefore);
}

// Writing that succeeds where a report cannot simply be renamed into place.
TEST(ReportWrite, InAFolderThatMayNotBeWrittenToGoesInPlace) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "the Windows program runs under Wine as the test's own user";
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    writeFile(folder / "tiles.txt", std::string(5000, 'o'));
    fs::permissions(folder / "tiles.txt", fs::perms(0666));
    fs::permissions(folder.path(), fs::perms(0555));  // and the folders above it may be passed through

    // Run as root, the test hands the run to the user nobody.
    const ProgramCopy program(toolUnderTest().command.front());

    const ProgramRun run = runProgram({program.path().string()}, folder.path(), "tiles.bin\n", {.unprivileged = true});
    fs::permissions(folder.path(), fs::perms(0755));

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    const auto after = folderContents(folder.path());
    EXPECT_EQ(after.at("tiles.txt"), "file: " + asWritten(twoEqualTilesReport("tiles.bin")));
    EXPECT_EQ(after.size(), 2u);
}

// Runs at once on one report, as a script that starts several would: each
// finds the report replaced by another now and then, between looking at it
// and opening it, and opens it again; every run puts its report in place,
// and none leaves anything behind. (The Windows build: held_report_test.)
TEST(ReportWrite, RunsAtOnceOnOneReportAllPutItInPlace) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "the Windows program's runs at once are held_report_test's";
    }
    constexpr int ROUNDS = 50;
    constexpr int RUNS = 4;
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    int failed = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        writeFile(folder / "tiles.txt", "the previous report");
        std::vector<std::unique_ptr<FileStreams>> streams;
        std::vector<std::unique_ptr<StartedProgram>> runs;
        for (int run = 0; run < RUNS; ++run) {
            streams.push_back(std::make_unique<FileStreams>("tiles.bin\n"));
            runs.push_back(std::make_unique<StartedProgram>(toolUnderTest().command, folder.path(), *streams.back()));
        }
        for (int run = 0; run < RUNS; ++run) {
            EXPECT_EQ(runs[run]->wait(), "exit status 0");
            failed += streams[run]->console() == asWritten(BANNER + PROMPT + REPORTED + closing()) ? 0 : 1;
        }
        EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin"))) << "round " << round;
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"})) << "round " << round;
    }
    EXPECT_EQ(failed, 0) << "runs of " << ROUNDS * RUNS << " that did not put the report in place";
}

TEST(ReportWrite, KeepsThePermissionsOfTheReportItReplaces) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "no permission bits on Windows";
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    writeFile(folder / "tiles.txt", "the previous report");
    fs::permissions(folder / "tiles.txt", fs::perms(0604));

    const ProgramRun run = runTool(folder.path(), "tiles.bin\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin")));
    EXPECT_EQ(fs::status(folder / "tiles.txt").permissions(), fs::perms(0604));
}

// Under Wine a file's access control list is its permission bits as Wine
// shows them, and a list given to a file becomes permission bits again, in
// Wine's own way. Whatever the report's permission bits were, the report a
// run puts in place lets no one do anything the one it replaced did not
// let them do, and its owner may still read it. A report that may not be
// written (0400, 0444) is replaced all the same: its folder may be
// written, as where the tool replaces one natively.
struct WineModeCase {
    std::string name;
    fs::perms before;
};

class ReportUnderWine : public testing::TestWithParam<WineModeCase> {};

std::string octal(fs::perms mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

TEST_P(ReportUnderWine, GrantsNoOneMoreThanTheReportItReplaced) {
    if (!toolUnderTest().windows) {
        GTEST_SKIP() << "the permission bits Wine makes from access lists; the native tool keeps the bits themselves "
                        "(KeepsThePermissionsOfTheReportItReplaces)";
    }
    TempDir folder;
    fs::permissions(folder.path(), fs::perms(0755));  // anyone may reach the report, as in a home folder
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    writeFile(folder / "tiles.txt", "the previous report");
    fs::permissions(folder / "tiles.txt", GetParam().before);

    const ProgramRun run = runTool(folder.path(), "tiles.bin\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin")));
    const fs::perms after = fs::status(folder / "tiles.txt").permissions();
    EXPECT_EQ(after & ~GetParam().before, fs::perms::none)
        << "from " << octal(GetParam().before) << " to " << octal(after);
    EXPECT_NE(after & fs::perms::owner_read, fs::perms::none)
        << "from " << octal(GetParam().before) << " to " << octal(after);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReportUnderWine,
    testing::Values(WineModeCase{"OwnersAlone", fs::perms(0600)}, WineModeCase{"GroupReads", fs::perms(0640)},
                    WineModeCase{"OwnerReadsOnly", fs::perms(0400)}, WineModeCase{"AllReadOnly", fs::perms(0444)},
                    WineModeCase{"GroupWrites", fs::perms(0660)}, WineModeCase{"AllRead", fs::perms(0644)},
                    WineModeCase{"GroupWritesAllRead", fs::perms(0664)}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::test
