// What other processes can do to the report while a run of the built
// program writes it, on Linux: swap the report's name for a link, hold
// locks on it as a reader may, rename fresh files over it, plant names
// beside it by the thousand, or make its folder one that only grows; and a
// run killed while it waits. Whatever they do, no input file is written,
// no reader holds a run up, no wait starts again, and nothing is left
// behind.
//
// The runs are stopped at system calls (system_calls.h) where a moment
// matters, so that each case meets that moment every time.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness/program_run.h"
#include "harness/run_environment.h"
#include "harness/system_calls.h"
#include "harness/test_files.h"
#include "harness/tool_under_test.h"
#include "support/expected_texts.h"
#include "support/named_cases.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

const std::string TWO_EQUAL_TILES = map16Bytes({7, 7});
const std::string OLD_REPORT = "the previous report\n" + std::string(1000, 'o');
const std::string REPORTED = G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED;
const std::string NOT_WRITTEN = G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_WRITTEN;
const std::vector<std::string> MAP16_AND_REPORT{"tiles.bin", "tiles.txt"};

// Why these cases cannot run here, or empty: they play other users (as
// root) and stop the native program at its system calls.
std::string whyNot(bool traced) {
    if (toolUnderTest().windows) {
        return "the Windows program runs under Wine as the test's own user";
    }
    if (geteuid() != 0) {
        return "only root may run a process as another user";
    }
    return traced ? tracingUnavailable() : "";
}

// An open file of the test's own, closed when the object goes.
class HeldFile {
public:
    explicit HeldFile(int file = -1) : file_(file) {}
    ~HeldFile() { release(); }
    HeldFile(HeldFile&& other) noexcept : file_(std::exchange(other.file_, -1)) {}
    HeldFile& operator=(HeldFile&& other) noexcept {
        release();
        file_ = std::exchange(other.file_, -1);
        return *this;
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    int get() const { return file_; }
    void release() {
        if (file_ >= 0) {
            close(file_);
            file_ = -1;
        }
    }

private:
    int file_;
};

// `file` opened with `flags` and locked whole with `type` (F_RDLCK,
// F_WRLCK) by `command` (F_SETLK: a POSIX lock of this process; F_OFD_SETLK:
// a lock of the open file, as a run writing in place takes its turn).
HeldFile lockedFile(const fs::path& file, int flags, short type, int command) {
    HeldFile held(open(file.c_str(), flags | O_CLOEXEC));
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    if (held.get() < 0 || fcntl(held.get(), command, &whole) != 0) {
        ADD_FAILURE() << "cannot lock " << file;
    }
    return held;
}

void ownedByNobody(const fs::path& path) {
    if (lchown(path.c_str(), NOBODY, NOBODY) != 0) {
        ADD_FAILURE() << "cannot give " << path << " to nobody";
    }
}

// Root's folder, in which nobody may make no file, with the tiles and an
// old report of permissions `reportMode`.
void makeRootsFolder(const TempDir& folder, fs::perms reportMode) {
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    writeFile(folder / "tiles.txt", OLD_REPORT);
    fs::permissions(folder / "tiles.txt", reportMode);
    fs::permissions(folder.path(), fs::perms(0755));
}

// A file named `name` opened for reading and writing.
bool openedForWriting(const SystemCallExit& call, const std::string& name) {
    return call.number == SYS_openat && call.result >= 0 && (call.arguments[2] & O_ACCMODE) == O_RDWR &&
           fs::path(textAt(call.program, call.arguments[1])).filename() == name;
}

// Whether the call wrote into one of `files`, told by the file its
// descriptor is open on.
bool wroteInto(const SystemCallExit& call, const std::vector<fs::path>& files) {
    if ((call.number != SYS_write && call.number != SYS_pwrite64) || call.result <= 0) {
        return false;
    }
    const std::string descriptor =
        "/proc/" + std::to_string(call.program) + "/fd/" + std::to_string(static_cast<int>(call.arguments[0]));
    std::error_code error;
    return std::any_of(files.begin(), files.end(),
                       [&](const fs::path& file) { return fs::equivalent(descriptor, file, error); });
}

// A pause: the run waits for something.
bool pauses(const SystemCallExit& call) {
    return call.number == SYS_clock_nanosleep || call.number == SYS_nanosleep;
}

// ---------------------------------------------------------------------------
// The report's name swapped for a link to an input.

// A folder of someone else's (root's, that the run's user nobody may not
// write to) holds the tiles and a report that nobody may write, so that
// nobody's run writes it in place. Once the run has the report open, the
// folder's owner swaps the report's name for a link to the run's own video
// memory dump: with the run waiting for its turn (the owner holding a lock
// on the report until then), or not. The run neither writes through the
// new name nor goes on writing the file it opened: it writes nothing, says
// the report could not be written, the dump stays as it was, and the
// report it opened keeps its bytes.
struct SwapCase {
    std::string name;
    bool turnHeld;
};

class OutputSwappedForALinkToADump : public testing::TestWithParam<SwapCase> {};

TEST_P(OutputSwappedForALinkToADump, IsNotWrittenThrough) {
    if (const std::string why = whyNot(true); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const ProgramCopy program(toolUnderTest().command.front());
    std::string videoMemory(65536, '\0');
    for (std::size_t at = 0; at < videoMemory.size(); ++at) {
        videoMemory[at] = static_cast<char>(at * 7 + 3);
    }
    const std::string colours(512, '\x5a');
    constexpr int ROUNDS = 20;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dumps;
        writeFile(dumps / "vram.bin", videoMemory);
        writeFile(dumps / "cgram.bin", colours);
        for (const char* name : {"vram.bin", "cgram.bin"}) {
            ownedByNobody(dumps / name);
        }
        fs::permissions(dumps.path(), fs::perms(0755));
        TempDir folder;
        makeRootsFolder(folder, fs::perms(0666));
        fs::create_hard_link(folder / "tiles.txt", folder / "opened.txt");  // the report, reached after the swap
        HeldFile turn;
        if (GetParam().turnHeld) {
            turn = lockedFile(folder / "tiles.txt", O_RDWR, F_WRLCK, F_OFD_SETLK);
        }

        FileStreams streams("");
        StartedProgram tool({program.path().string(), "--no-pause", "--vram", (dumps / "vram.bin").string(), "--cgram",
                             (dumps / "cgram.bin").string(), "tiles.bin"},
                            folder.path(), streams, {.unprivileged = true, .traced = true});
        // Traced to its end: the swap at the moment the case picks, and
        // every write after it into the report opened or a dump counted.
        const std::vector<fs::path> watched{folder / "opened.txt", dumps / "vram.bin", dumps / "cgram.bin"};
        const bool turnHeld = GetParam().turnHeld;
        bool swapped = false;
        int writesAfterTheSwap = 0;
        const bool stopped = tool.runUntilSystemCall([&](const SystemCallExit& call) {
            if (swapped) {
                writesAfterTheSwap += wroteInto(call, watched) ? 1 : 0;
            } else if (turnHeld ? refusedLockOfFileEndingIn(call, "/tiles.txt") : openedForWriting(call, "tiles.txt")) {
                fs::create_symlink(dumps / "vram.bin", folder / "swap");
                fs::rename(folder / "swap", folder / "tiles.txt");
                turn.release();
                swapped = true;
            }
            return false;
        });
        const ProgramRun run = finish(tool, streams);

        EXPECT_FALSE(stopped);
        EXPECT_TRUE(swapped) << "the run never reached the moment of the swap";
        EXPECT_EQ(writesAfterTheSwap, 0) << "the run wrote on once the report's name led elsewhere";
        EXPECT_EQ(run.console, BANNER + PROMPT + "tiles.bin\n" + NOT_WRITTEN + "\n ");
        EXPECT_EQ(run.status, "exit status 1");
        EXPECT_TRUE(readFile(dumps / "vram.bin") == videoMemory) << "the video memory dump was written";
        EXPECT_TRUE(readFile(dumps / "cgram.bin") == colours) << "the colour dump was written";
        EXPECT_TRUE(readFile(folder / "opened.txt") == OLD_REPORT) << readFile(folder / "opened.txt").substr(0, 60);
    }
}

INSTANTIATE_TEST_SUITE_P(InPlace, OutputSwappedForALinkToADump,
                         testing::Values(SwapCase{"WhileTheRunWaitsForItsTurn", true},
                                         SwapCase{"AsSoonAsTheRunOpensIt", false}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Readers and waits.

// A user who may only read root's report (0644) holds a POSIX read lock on
// it, which any reader may take, for as long as the test lasts. Root's run
// puts a whole new report in its place all the same, without waiting.
TEST(ReadLockOnTheReport, HoldsUpNoRunThatReplacesIt) {
    if (const std::string why = whyNot(false); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TempDir folder;
    makeRootsFolder(folder, fs::perms(0644));

    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        alarm(120);
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) {
            _exit(1);
        }
        const int file = open((folder / "tiles.txt").c_str(), O_RDONLY);
        struct flock whole {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        if (file < 0 || fcntl(file, F_SETLK, &whole) != 0 || write(ready[1], "locked", 6) != 6) {
            _exit(1);
        }
        pause();
        _exit(0);
    }
    close(ready[1]);
    char said[6] = {};
    const bool locked = read(ready[0], said, sizeof said) == 6;
    close(ready[0]);

    const Stopwatch stopwatch;
    const ProgramRun run = runProgram(toolUnderTest().command, folder.path(), "tiles.bin\n", {.seconds = 30});
    const Clock::duration took = stopwatch.elapsed();
    kill(reader, SIGKILL);
    waitpid(reader, nullptr, 0);

    ASSERT_TRUE(locked) << "the reader could not lock the report";
    EXPECT_EQ(run.console, BANNER + PROMPT + REPORTED + closing());
    EXPECT_EQ(readFile(folder / "tiles.txt"), twoEqualTilesReport("tiles.bin"));
    EXPECT_LT(took, 5s) << "the run waited for the reader";
    EXPECT_EQ(namesIn(folder.path()), MAP16_AND_REPORT);
}

// A run writing in place (as nobody, in root's folder) that waits for its
// turn on the report, while root renames a fresh file over the report's
// name every 3 seconds, each read-locked until the next one comes: the run
// waits once, and once the file it opened is let go and no longer the
// report, it gives up rather than start waiting again on the next one.
TEST(InPlaceRunWaitingForItsTurn, GivesUpRatherThanWaitAgainOnAFileRenamedIn) {
    if (const std::string why = whyNot(false); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const ProgramCopy program(toolUnderTest().command.front());
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    fs::permissions(folder.path(), fs::perms(0755));
    int renamedIn = 0;
    const auto nextFile = [&] {
        const fs::path fresh = folder / "fresh";
        writeFile(fresh, "renamed in, number " + std::to_string(renamedIn));
        fs::permissions(fresh, fs::perms(0666));
        HeldFile locked = lockedFile(fresh, O_RDONLY, F_RDLCK, F_SETLK);
        fs::rename(fresh, folder / "tiles.txt");
        ++renamedIn;
        return locked;
    };
    HeldFile lock = nextFile();

    FileStreams streams("tiles.bin\n");
    StartedProgram tool({program.path().string()}, folder.path(), streams, {.seconds = 120, .unprivileged = true});
    const Stopwatch stopwatch;
    Clock::time_point lastRename = Clock::now();
    const std::string status = tool.waitFor(
        60s,
        [&] {
            if (Clock::now() - lastRename >= 3s) {
                HeldFile next = nextFile();
                lock = std::move(next);  // the previous file let go only once the next has the name
                lastRename = Clock::now();
            }
        },
        10ms);
    const Clock::duration took = stopwatch.elapsed();

    EXPECT_EQ(status, "exit status 0");
    EXPECT_EQ(streams.console(), BANNER + PROMPT + NOT_WRITTEN + closing());
    EXPECT_LT(took, 12s);
    EXPECT_EQ(readFile(folder / "tiles.txt"), "renamed in, number " + std::to_string(renamedIn - 1));
    EXPECT_EQ(namesIn(folder.path()), MAP16_AND_REPORT);
}

// A run writing the report in place (as nobody, in root's folder) and one
// putting a whole report in its place (root's) at once: the second waits
// for nothing and its report stands, whole; the first, finding once it has
// written that the report's name no longer leads to the file it wrote,
// says the report could not be written.
TEST(RunsAtOnce, AWholeReportPutInPlaceWinsOverOneWrittenInPlace) {
    if (const std::string why = whyNot(true); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const ProgramCopy program(toolUnderTest().command.front());
    TempDir folder;
    makeRootsFolder(folder, fs::perms(0666));

    FileStreams inPlaceStreams("./tiles.bin\n");
    StartedProgram inPlace({program.path().string()}, folder.path(), inPlaceStreams,
                           {.unprivileged = true, .traced = true});
    ASSERT_TRUE(inPlace.runUntilSystemCall([](const SystemCallExit& call) {
        return wroteToFileEndingIn(call, "/tiles.txt");
    })) << inPlaceStreams.console();
    const Stopwatch stopwatch;
    const ProgramRun whole = runProgram(toolUnderTest().command, folder.path(), "tiles.bin\n", {.seconds = 30});
    const Clock::duration took = stopwatch.elapsed();
    inPlace.letGo();
    const ProgramRun writtenInPlace = finish(inPlace, inPlaceStreams);

    EXPECT_EQ(whole.console, BANNER + PROMPT + REPORTED + closing());
    EXPECT_LT(took, 5s) << "the run putting its report in place waited for the one in place";
    EXPECT_EQ(writtenInPlace.console, BANNER + PROMPT + NOT_WRITTEN + closing());
    EXPECT_EQ(writtenInPlace.status, "exit status 0");
    EXPECT_EQ(readFile(folder / "tiles.txt"), twoEqualTilesReport("tiles.bin"));
    EXPECT_EQ(namesIn(folder.path()), MAP16_AND_REPORT);
}

// A run killed (SIGKILL, which it cannot catch) at any pause it makes,
// while the report is locked as a run writing it in place locks it: it
// leaves nothing behind, and the report either as it was or whole. A run
// that puts a whole draft in the report's place makes no pause for that
// lock at all.
struct KilledCase {
    std::string name;
    bool inPlace;              // as nobody, in root's folder
    bool withoutUnnamedFiles;  // the tool told that the file system has none
};

class KilledWhileItWaits : public testing::TestWithParam<KilledCase> {};

TEST_P(KilledWhileItWaits, LeavesNothingBehind) {
    if (const std::string why = whyNot(true); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const KilledCase& c = GetParam();
    const ProgramCopy program(toolUnderTest().command.front());
    TempDir folder;
    makeRootsFolder(folder, fs::perms(0666));
    const HeldFile turn = lockedFile(folder / "tiles.txt", O_RDWR, F_WRLCK, F_OFD_SETLK);

    FileStreams streams("tiles.bin\n");
    StartedProgram tool({program.path().string()}, folder.path(), streams, {.unprivileged = c.inPlace, .traced = true});
    const bool withoutUnnamedFiles = c.withoutUnnamedFiles;
    const bool paused = tool.runUntilSystemCall([withoutUnnamedFiles](const SystemCallExit& call) {
        if (withoutUnnamedFiles && failUnnamedFile(call)) {
            return false;
        }
        return pauses(call);
    });
    if (paused) {
        tool.sendSignal(SIGKILL);
    }
    const std::string status = tool.wait();

    EXPECT_EQ(paused, c.inPlace) << "a run " << (c.inPlace ? "in place" : "replacing the report")
                                 << (paused ? " paused" : " made no pause") << "; " << status;
    EXPECT_EQ(namesIn(folder.path()), MAP16_AND_REPORT);
    const std::string report = readFile(folder / "tiles.txt");
    EXPECT_TRUE(report == OLD_REPORT || report == twoEqualTilesReport("tiles.bin")) << report.substr(0, 60);
}

INSTANTIATE_TEST_SUITE_P(Waits, KilledWhileItWaits,
                         testing::Values(KilledCase{"InPlaceForItsTurn", true, false},
                                         KilledCase{"ReplacingTheReport", false, false},
                                         KilledCase{"ReplacingTheReportWithoutUnnamedFiles", false, true}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// A folder that only grows.

// Names may be added to the folder but none renamed or removed (chattr +a),
// until the object goes; where that cannot be set, why not.
class AppendOnlyFolder {
public:
    explicit AppendOnlyFolder(const fs::path& folder) : folder_(folder) { why_ = setFlag(true); }
    ~AppendOnlyFolder() {
        if (why_.empty()) {
            setFlag(false);
        }
    }
    AppendOnlyFolder(const AppendOnlyFolder&) = delete;
    AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;

    const std::string& whyNot() const { return why_; }

private:
    std::string setFlag(bool on) const {
        const HeldFile folder(open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        int flags = 0;
        if (folder.get() < 0 || ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) != 0) {
            return std::string("the folder's flags cannot be read here: ") + std::strerror(errno);
        }
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        if (ioctl(folder.get(), FS_IOC_SETFLAGS, &flags) != 0) {
            return std::string("no folder may be made append-only here: ") + std::strerror(errno);
        }
        return "";
    }

    fs::path folder_;
    std::string why_;
};

struct GrowingCase {
    std::string name;
    bool oldReport;
};

class FolderThatOnlyGrows : public testing::TestWithParam<GrowingCase> {};

// The report is made, or written over in place, and no other name is left
// there, where none could ever be taken away again.
TEST_P(FolderThatOnlyGrows, GetsItsReportAndNoOtherName) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "folders that only grow are Linux's";
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    if (GetParam().oldReport) {
        writeFile(folder / "tiles.txt", OLD_REPORT);
    }
    const AppendOnlyFolder appendOnly(folder.path());
    if (!appendOnly.whyNot().empty()) {
        GTEST_SKIP() << appendOnly.whyNot();
    }

    const ProgramRun run = runProgram(toolUnderTest().command, folder.path(), "tiles.bin\n");

    EXPECT_EQ(run.console, BANNER + PROMPT + REPORTED + closing());
    EXPECT_EQ(namesIn(folder.path()), MAP16_AND_REPORT);
    EXPECT_EQ(readFile(folder / "tiles.txt"), twoEqualTilesReport("tiles.bin"));
}

INSTANTIATE_TEST_SUITE_P(AppendOnly, FolderThatOnlyGrows,
                         testing::Values(GrowingCase{"WithoutAReport", false}, GrowingCase{"WithAnOldReport", true}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Names planted beside the report.

// Another user plants 100,000 names of the report's drafts' form in a
// shared folder (sticky, as /tmp): root's run opens only a few of them to
// judge, whatever their number.
TEST(PlantedDraftNames, AreOpenedOnlyAFewARun) {
    if (const std::string why = whyNot(true); !why.empty()) {
        GTEST_SKIP() << why;
    }
    constexpr int PLANTED = 100000;
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    fs::permissions(folder.path(), fs::perms(01777));
    const pid_t planter = fork();
    ASSERT_GE(planter, 0);
    if (planter == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) {
            _exit(1);
        }
        for (int n = 0; n < PLANTED; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, "%s/.tiles.txt.%012x.tilesift-tmp", folder.path().c_str(), n);
            const int file = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (file < 0) {
                _exit(2);
            }
            close(file);
        }
        _exit(0);
    }
    int planted = 0;
    waitpid(planter, &planted, 0);
    ASSERT_TRUE(WIFEXITED(planted) && WEXITSTATUS(planted) == 0) << "the names could not be planted";

    FileStreams streams("tiles.bin\n");
    StartedProgram tool(toolUnderTest().command, folder.path(), streams, {.seconds = 120, .traced = true});
    std::set<std::string> opened;
    const bool stopped = tool.runUntilSystemCall([&opened](const SystemCallExit& call) {
        if (call.number == SYS_openat) {
            const std::string path = textAt(call.program, call.arguments[1]);
            if (path.ends_with(".tilesift-tmp")) {
                opened.insert(path);
            }
        }
        return false;
    });

    EXPECT_FALSE(stopped);
    EXPECT_EQ(streams.console(), BANNER + PROMPT + REPORTED + closing());
    EXPECT_GT(opened.size(), 0u) << "no planted name was judged at all";
    EXPECT_LE(opened.size(), 16u) << "planted names opened";
}

}  // namespace
}  // namespace tilesift::test
