// The built program's draft where the system takes a way other than the
// usual one, and what the report keeps then: a draft that cannot be linked
// to a name is copied into a named one, and a report that may be written
// but not read is replaced all the same. Each is what a row of RunCase
// (run_case.h) cannot say: the report's owner, permissions and extended
// attributes, and a run as another user.
//
// The test runs as root, and the user nobody plays another user. Linux
// only: the Windows program's draft takes other ways.

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/program_run.h"
#include "harness/system_calls.h"
#include "harness/test_files.h"
#include "harness/tool_under_test.h"
#include "support/expected_texts.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;

const std::string REPORTED = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing();

// Why the tests here cannot run, or empty.
std::string whyNot() {
    if (toolUnderTest().windows) {
        return "the Windows program's draft is named from the start and never linked or copied";
    }
    if (geteuid() != 0) {
        return "only root may give a file to another user, or run a process as one";
    }
    return "";
}

std::optional<std::string> attribute(const fs::path& file, const char* name) {
    char value[256];
    const ssize_t size = getxattr(file.c_str(), name, value, sizeof value);
    return size < 0 ? std::nullopt : std::optional<std::string>(std::string(value, static_cast<std::size_t>(size)));
}

struct stat statusOf(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
    return status;
}

// Where no link can be made (both ways of giving the draft without a name
// its name fail, as on a file system without hard links), the draft is
// copied into a named draft, which is given the previous report's owner,
// permissions and extended attributes as a draft made under its name from
// the start is: root replacing nobody's report leaves it nobody's.
TEST(DraftCopiedWhereNoLinkCanBeMade, KeepsTheOwnerPermissionsAndAttributesOfTheReport) {
    if (const std::string why = whyNot(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (const std::string why = tracingUnavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", map16Bytes({7, 7}));
    const fs::path report = folder / "tiles.txt";
    writeFile(report, "the previous report");
    if (setxattr(report.c_str(), "user.tilesift-test", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "the test's file system takes no extended attributes of users: " << std::strerror(errno);
    }
    ASSERT_EQ(chown(report.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chmod(report.c_str(), 0640), 0);

    // Both links refused, up to the named draft that takes the draft's
    // bytes; the run then goes on untraced.
    FileStreams streams("tiles.bin\n");
    StartedProgram tool(toolUnderTest().command, folder.path(), streams, {.traced = true});
    const auto refusedLinks = std::make_shared<int>(0);
    const SystemCallPick namedDraftMade = [refusedLinks](const SystemCallExit& call) {
        *refusedLinks += call.number == SYS_linkat && call.result == -EPERM ? 1 : 0;
        return createdFileEndingIn(call, ".tilesift-tmp");
    };
    ASSERT_TRUE(tool.runUntilSystemCall(namedDraftMade, refuseLinks(EPERM))) << "no named draft was made:\n"
                                                                             << streams.console();
    tool.letGo();
    const ProgramRun run = finish(tool, streams);

    EXPECT_EQ(run.console, asWritten(REPORTED));
    EXPECT_EQ(run.status, "exit status 0");
    EXPECT_EQ(*refusedLinks, 2) << "links tried before the copy: through /proc, and through the descriptor";
    EXPECT_EQ(readFile(report), asWritten(twoEqualTilesReport("tiles.bin")));
    const struct stat status = statusOf(report);
    EXPECT_EQ(status.st_uid, NOBODY);
    EXPECT_EQ(status.st_gid, NOBODY);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(attribute(report, "user.tilesift-test"), "kept");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"}));
}

// A report that its user may write but not read (0200), in a folder where
// the user may make files: the draft takes its place, and it stays 0200.
// (Where the folder may not be written, the report would be written in
// place, which needs its bytes kept: it is not created there; see
// report_write_test's ReportWriteInPlace.InPlaceFailureKeepsThePreviousReport.)
TEST(WriteOnlyReport, IsReplacedAndStaysWriteOnly) {
    if (const std::string why = whyNot(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", map16Bytes({7, 7}));
    const fs::path report = folder / "tiles.txt";
    writeFile(report, "the previous report");
    ASSERT_EQ(chown(report.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chmod(report.c_str(), 0200), 0);
    ASSERT_EQ(chown(folder.path().c_str(), NOBODY, NOBODY), 0);
    fs::permissions(folder.path(), fs::perms(0755));
    const ProgramCopy program(toolUnderTest().command.front());

    const ProgramRun run = runProgram({program.path().string()}, folder.path(), "tiles.bin\n", {.unprivileged = true});

    EXPECT_EQ(run.console, asWritten(REPORTED));
    EXPECT_EQ(run.status, "exit status 0");
    EXPECT_EQ(readFile(report), asWritten(twoEqualTilesReport("tiles.bin")));
    const struct stat status = statusOf(report);
    EXPECT_EQ(status.st_uid, NOBODY);
    EXPECT_EQ(status.st_mode & 07777, 0200u);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"}));
}

}  // namespace
}  // namespace tilesift::test
