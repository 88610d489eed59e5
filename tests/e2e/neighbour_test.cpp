// What another user of the machine can do to a run of the built program
// in a folder both may reach: watch the folder, and open or lock every file
// that appears there the moment it does, or make a report that anyone may
// write larger than a run's memory. The report that root writes keeps to
// itself all the while, no run fails because of the neighbour, and a run
// short of memory says so and leaves the report as it was.
//
// The neighbour is a process of the user nobody that watches the folder
// through inotify, forked from the test, which runs as root to make it.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/control_group.h"
#include "harness/program_run.h"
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

// ---------------------------------------------------------------------------
// The neighbour.

// What the neighbour does with each entry that appears.
enum class Grab {
    open,  // opens it for reading, and keeps it open to read it at the end
    lock,  // opens it and takes an exclusive flock on it, and holds that
};

// Most entries the neighbour keeps open at once; more than the runs below
// make.
constexpr int MOST_HELD = 900;

// An entry the neighbour opened.
struct Held {
    int file;
    bool locked;
    char name[NAME_MAX + 1];
};

// Writes `text` whole to `file`; a blocking pipe.
void writeAll(int file, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(file, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// One line of what the neighbour says: the word, the entry's name, and a
// number when it has one. Built in a fixed buffer: the neighbour makes no
// allocations.
void say(int report, const char* word, const char* name, long long number = -1) {
    char line[NAME_MAX + 64];
    std::size_t length = 0;
    const auto add = [&](std::string_view part) {
        const std::size_t count = std::min(part.size(), sizeof line - length);
        std::memcpy(line + length, part.data(), count);
        length += count;
    };
    add(word);
    add(" ");
    add(name);
    if (number >= 0) {
        char digits[24];
        std::size_t first = sizeof digits;
        do {
            digits[--first] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        add(" ");
        add(std::string_view(digits + first, sizeof digits - first));
    }
    add("\n");
    writeAll(report, std::string_view(line, length));
}

// The bytes that can be read from `file` from its start.
long long bytesIn(int file) {
    char buffer[65536];
    long long total = 0;
    ssize_t got;
    while ((got = pread(file, buffer, sizeof buffer, total)) > 0 || (got < 0 && errno == EINTR)) {
        total += got > 0 ? got : 0;
    }
    return total;
}

// The neighbour's own process, from the fork on: becomes the user nobody,
// watches `folder` until `stop` can be read, and says on `report` what it
// got: "watching <folder>" once it watches, "opened <name>" and
// "locked <name>" as it gets them, and at the end "read <name> <bytes>" for
// every entry it opened. Only system calls: nothing here may wait for a
// lock that the test's own process held when it forked.
[[noreturn]] void beNeighbour(const char* folder, Grab grab, int stop, int report) {
    alarm(600);  // gone, whatever happens to the test
    if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) {
        say(report, "cannot become nobody in", folder);
        _exit(1);
    }
    const int entries = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (entries < 0 || watch < 0 || inotify_add_watch(watch, folder, IN_CREATE | IN_MOVED_TO | IN_ATTRIB) < 0) {
        say(report, "cannot watch", folder);
        _exit(1);
    }
    say(report, "watching", folder);

    static Held held[MOST_HELD];
    int heldCount = 0;
    alignas(inotify_event) static char events[64 * 1024];
    for (bool stopping = false; !stopping;) {
        bool waitingForLock = false;
        for (int k = 0; k < heldCount; ++k) {
            waitingForLock = waitingForLock || (grab == Grab::lock && !held[k].locked);
        }
        pollfd watched[2] = {{watch, POLLIN, 0}, {stop, POLLIN, 0}};
        // While a lock is still to be had, it is tried again every
        // millisecond.
        poll(watched, 2, waitingForLock ? 1 : 100);
        stopping = watched[1].revents != 0;

        ssize_t got;
        while ((got = read(watch, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || heldCount == MOST_HELD) {
                    continue;
                }
                const int file =
                    openat(entries, event->name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
                if (file < 0) {
                    continue;
                }
                // An entry whose permissions change again is opened again:
                // one handle on each file is enough.
                struct stat opened {};
                bool again = fstat(file, &opened) != 0;
                for (int k = 0; k < heldCount && !again; ++k) {
                    struct stat kept {};
                    again =
                        fstat(held[k].file, &kept) == 0 && kept.st_dev == opened.st_dev && kept.st_ino == opened.st_ino;
                }
                if (again) {
                    close(file);
                    continue;
                }
                Held& entry = held[heldCount++];
                entry.file = file;
                entry.locked = false;
                std::strncpy(entry.name, event->name, NAME_MAX);
                entry.name[NAME_MAX] = '\0';
                say(report, "opened", entry.name);
            }
        }
        if (grab == Grab::lock) {
            for (int k = 0; k < heldCount; ++k) {
                if (!held[k].locked && flock(held[k].file, LOCK_EX | LOCK_NB) == 0) {
                    held[k].locked = true;
                    say(report, "locked", held[k].name);
                }
            }
        }
    }
    for (int k = 0; k < heldCount; ++k) {
        say(report, "read", held[k].name, bytesIn(held[k].file));
    }
    _exit(0);
}

// A neighbour watching `folder` from its making until stop(), doing `grab`
// with each entry that appears there, whoever makes it.
class Neighbour {
public:
    Neighbour(const fs::path& folder, Grab grab) {
        int stopPipe[2];
        int reportPipe[2];
        if (pipe2(stopPipe, O_CLOEXEC) != 0 || pipe2(reportPipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "cannot make the pipes";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(stopPipe[1]);
            close(reportPipe[0]);
            beNeighbour(folder.c_str(), grab, stopPipe[0], reportPipe[1]);
        }
        close(stopPipe[0]);
        close(reportPipe[1]);
        stop_ = stopPipe[1];
        report_ = reportPipe[0];
        if (pid_ < 0) {
            ADD_FAILURE() << "fork failed";
        }
    }

    ~Neighbour() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const int end : {stop_, report_}) {
            if (end >= 0) {
                close(end);
            }
        }
    }

    Neighbour(const Neighbour&) = delete;
    Neighbour& operator=(const Neighbour&) = delete;

    // Waits, up to `limit`, for the neighbour to say `line`; whether it did.
    bool waitForLine(const std::string& line, Clock::duration limit) {
        const Clock::time_point end = Clock::now() + limit;
        while (!said(line)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left <= 0ms || !readSome(static_cast<int>(left.count()))) {
                return said(line);
            }
        }
        return true;
    }

    // Takes in what it has said so far, without waiting; the pipe never
    // fills while the test runs the tool meanwhile.
    void listen() {
        while (readSome(0)) {
        }
    }

    // Stops it and waits, within a bound, for it to end; everything it
    // said, a line each.
    std::vector<std::string> stop() {
        if (stop_ >= 0) {
            close(stop_);
            stop_ = -1;
        }
        const Clock::time_point end = Clock::now() + 60s;
        while (Clock::now() < end && readSome(1000)) {
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);  // a neighbour that has not ended by now never will
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < heard_.size();) {
            const std::size_t next = heard_.find('\n', at);
            lines.push_back(heard_.substr(at, next - at));
            at = next == std::string::npos ? heard_.size() : next + 1;
        }
        return lines;
    }

private:
    bool said(const std::string& line) const { return ("\n" + heard_).find("\n" + line + "\n") != std::string::npos; }

    // Reads what there is, waiting up to `milliseconds` for it; false at
    // the end of what it says, or when nothing came.
    bool readSome(int milliseconds) {
        if (report_ < 0) {
            return false;
        }
        pollfd readable{report_, POLLIN, 0};
        if (poll(&readable, 1, milliseconds) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = read(report_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        heard_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int stop_ = -1;
    int report_ = -1;
    std::string heard_;
};

// The lines of `lines` that begin with `word` and a space, but for those
// about the entry `skipped`.
std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::string& word,
                                 const std::string& skipped) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.starts_with(word + " ") && !line.starts_with(word + " " + skipped)) {
            found.push_back(line);
        }
    }
    return found;
}

// Makes a file that anyone may read in the neighbour's folder and waits for
// the neighbour to open it (and lock it, with Grab::lock): that it gets
// what it may get, so that what it does not get it could not. Removes it
// again.
void checkThatItWatches(Neighbour& neighbour, const fs::path& folder, Grab grab) {
    const std::string probe = "probe-for-the-neighbour";
    writeFile(folder / probe, "anyone may read this");
    fs::permissions(folder / probe, fs::perms(0644));
    EXPECT_TRUE(neighbour.waitForLine(grab == Grab::lock ? "locked " + probe : "opened " + probe, 10s))
        << "the neighbour does not see what is made in the folder";
    fs::remove(folder / probe);
}

// ---------------------------------------------------------------------------
// The runs.

// 4096 pairs of equal tiles, the second of each 4096 tiles after the first:
// a report of 4096 rows, about 200 KB, whose writing takes the tool some
// milliseconds.
std::string manyPairs() {
    std::vector<std::uint16_t> words;
    for (int round = 0; round < 2; ++round) {
        for (std::uint16_t word = 0; word < 4096; ++word) {
            words.push_back(word);
        }
    }
    return map16Bytes(words);
}

const std::string REPORTED = G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED;

// Room for that report, and no runaway beyond.
constexpr RunLimits PAIRS_RUN{.failingWritesBeyond = rlim_t{1} << 20};

// The report on `map16`, typed as "tiles.bin", from a run that no one
// disturbs, in a folder of its own.
std::string reportLeftAlone(const std::string& map16) {
    TempDir folder;
    writeFile(folder / "tiles.bin", map16);
    const ProgramRun run = runProgram(toolUnderTest().command, folder.path(), "tiles.bin\n", PAIRS_RUN);
    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    return readFile(folder / "tiles.txt");
}

// Why the tests here cannot run, or empty.
std::string whyNot() {
    if (toolUnderTest().windows) {
        return "the Windows program runs under Wine as the test's own user";
    }
    if (geteuid() != 0) {
        return "only root may run a process as another user";
    }
    return "";
}

// Root writes over a report that only root may read, in a folder that
// anyone may read: the neighbour, which opens everything that appears
// there the moment it does, never opens anything the runs make, however
// briefly it is there. The report stays root's alone, and whole.
TEST(Neighbour, NeverOpensAnythingOfAPrivateReport) {
    if (const std::string why = whyNot(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string map16 = manyPairs();
    const std::string expected = reportLeftAlone(map16);
    TempDir folder;
    writeFile(folder / "tiles.bin", map16);
    fs::permissions(folder / "tiles.bin", fs::perms(0600));
    writeFile(folder / "tiles.txt", "the previous report, root's alone");
    fs::permissions(folder / "tiles.txt", fs::perms(0600));
    fs::permissions(folder.path(), fs::perms(0755));

    Neighbour neighbour(folder.path(), Grab::open);
    ASSERT_TRUE(neighbour.waitForLine("watching " + folder.path().string(), 10s));
    checkThatItWatches(neighbour, folder.path(), Grab::open);
    constexpr int RUNS = 30;
    int created = 0;
    for (int run = 0; run < RUNS; ++run) {
        const ProgramRun tool = runProgram(toolUnderTest().command, folder.path(), "tiles.bin\n", PAIRS_RUN);
        neighbour.listen();
        created += tool.console == asWritten(BANNER + PROMPT + REPORTED + closing()) ? 1 : 0;
        EXPECT_EQ(tool.status, "exit status 0") << "run " << run;
    }
    const std::vector<std::string> said = neighbour.stop();

    const std::vector<std::string> read = linesOf(said, "read", "probe-for-the-neighbour");
    EXPECT_TRUE(read.empty()) << "the neighbour opened " << read.size() << " files in " << RUNS
                              << " runs: " << testing::PrintToString(read);
    EXPECT_EQ(created, RUNS) << "runs that said the report was created";
    EXPECT_EQ(readFile(folder / "tiles.txt"), expected);
    struct stat report {};
    ASSERT_EQ(stat((folder / "tiles.txt").c_str(), &report), 0);
    EXPECT_EQ(report.st_mode & 07777, 0600u);
    EXPECT_EQ(report.st_uid, 0u);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"}));
}

// In a folder that everyone may write to, as /tmp, the neighbour opens and
// locks every file that appears there the moment it does, and holds them
// all: every run still writes its report, and leaves nothing else behind.
TEST(Neighbour, HoldingLocksOnEveryNewFileFailsNoRun) {
    if (const std::string why = whyNot(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string map16 = manyPairs();
    const std::string expected = reportLeftAlone(map16);
    TempDir folder;
    writeFile(folder / "tiles.bin", map16);
    writeFile(folder / "tiles.txt", "the previous report");
    fs::permissions(folder.path(), fs::perms(01777));

    Neighbour neighbour(folder.path(), Grab::lock);
    ASSERT_TRUE(neighbour.waitForLine("watching " + folder.path().string(), 10s));
    checkThatItWatches(neighbour, folder.path(), Grab::lock);
    constexpr int RUNS = 50;
    int failed = 0;
    std::string firstFailure;
    for (int run = 0; run < RUNS; ++run) {
        // Written over in place: no new file for the neighbour to see.
        writeFile(folder / "tiles.txt", "the previous report");
        const ProgramRun tool = runProgram(toolUnderTest().command, folder.path(), "tiles.bin\n", PAIRS_RUN);
        neighbour.listen();
        EXPECT_EQ(tool.status, "exit status 0") << "run " << run;
        if (tool.console != asWritten(BANNER + PROMPT + REPORTED + closing()) ||
            readFile(folder / "tiles.txt") != expected) {
            if (failed++ == 0) {
                firstFailure = tool.console;
            }
        }
    }
    const std::vector<std::string> said = neighbour.stop();

    EXPECT_EQ(failed, 0) << "of " << RUNS << " runs, the neighbour having locked "
                         << linesOf(said, "locked", "probe-for-the-neighbour").size()
                         << " files; the first that failed showed:\n"
                         << firstFailure;
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"}));
}

// A report that anyone may write, planted at 4 GiB (sparse, so that it takes
// no room on the disk) in a folder where no file may be made, so that the
// report is written in place, in a memory control group far smaller than
// the planted report where one can be made. The run reads and keeps only
// the old bytes that its own report writes over: it writes its report,
// cut to the report's length, with no more memory than its own report
// takes, whatever the planted file's size; and where it is interrupted as
// it writes, it puts those bytes back, so that the planted file is whole
// again, every byte and its length.
struct PlantedCase {
    std::string name;
    bool interrupted;  // by SIGTERM, at its first write into the report
};

class HugeReportWrittenInPlace : public testing::TestWithParam<PlantedCase> {};

// The planted report's bytes at a few places: marks at its start, middle
// and end, zeros (holes) between.
constexpr std::uintmax_t PLANTED_SIZE = std::uintmax_t{4} << 30;
const std::string PLANTED_MARK = "planted: " + std::string(4087, 'p');

void plantHugeReport(const fs::path& report) {
    writeFile(report, "");
    fs::resize_file(report, PLANTED_SIZE);
    std::fstream file(report, std::ios::binary | std::ios::in | std::ios::out);
    for (const std::uintmax_t at : {std::uintmax_t{0}, PLANTED_SIZE / 2, PLANTED_SIZE - PLANTED_MARK.size()}) {
        file.seekp(static_cast<std::streamoff>(at));
        file.write(PLANTED_MARK.data(), static_cast<std::streamsize>(PLANTED_MARK.size()));
    }
    ASSERT_TRUE(file.good()) << "cannot plant " << report;
}

// Whether `report` is the planted report, whole: its length, its marks, and
// zeros just after the first.
bool isPlantedReport(const fs::path& report) {
    if (fs::file_size(report) != PLANTED_SIZE) {
        return false;
    }
    std::ifstream file(report, std::ios::binary);
    for (const std::uintmax_t at : {std::uintmax_t{0}, PLANTED_SIZE / 2, PLANTED_SIZE - PLANTED_MARK.size()}) {
        std::string bytes(PLANTED_MARK.size(), 'x');
        file.seekg(static_cast<std::streamoff>(at));
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (bytes != PLANTED_MARK) {
            return false;
        }
    }
    std::string after(65536, 'x');
    file.seekg(static_cast<std::streamoff>(PLANTED_MARK.size()));
    file.read(after.data(), static_cast<std::streamsize>(after.size()));
    return after == std::string(after.size(), '\0');
}

TEST_P(HugeReportWrittenInPlace, KeepsOnlyTheBytesItWritesOver) {
    if (const std::string why = whyNot(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (const std::string why = tracingUnavailable(); GetParam().interrupted && !why.empty()) {
        GTEST_SKIP() << why;
    }
    const MemoryControlGroup group(std::uint64_t{512} << 20);
    TempDir folder;
    writeFile(folder / "tiles.bin", manyPairs());
    ASSERT_NO_FATAL_FAILURE(plantHugeReport(folder / "tiles.txt"));
    fs::permissions(folder / "tiles.txt", fs::perms(0666));
    fs::permissions(folder.path(), fs::perms(0555));
    const ProgramCopy program(toolUnderTest().command.front());

    FileStreams streams("tiles.bin\n");
    StartedProgram tool({program.path().string()}, folder.path(), streams,
                        {.failingWritesBeyond = RLIM_INFINITY,
                         .seconds = 120,
                         .unprivileged = true,
                         .controlGroup = group.procs().empty() ? nullptr : group.procs().c_str(),
                         .traced = GetParam().interrupted});
    if (GetParam().interrupted) {
        ASSERT_TRUE(tool.runUntilSystemCall([](const SystemCallExit& call) {
            return wroteToFileEndingIn(call, "/tiles.txt");
        })) << streams.console();
        tool.sendSignal(SIGTERM);
        tool.letGo();
    }
    const std::string status = tool.wait();
    fs::permissions(folder.path(), fs::perms(0755));

    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"}));
    EXPECT_EQ(fs::status(folder / "tiles.txt").permissions(), fs::perms(0666));
    if (GetParam().interrupted) {
        EXPECT_EQ(status, "killed by signal " + std::to_string(SIGTERM));
        EXPECT_TRUE(isPlantedReport(folder / "tiles.txt"))
            << "the planted report was not put back whole: " << fs::file_size(folder / "tiles.txt")
            << " bytes, beginning " << testing::PrintToString(readStart(folder / "tiles.txt", 16)) << "; "
            << streams.console();
        return;
    }
    EXPECT_EQ(status, "exit status 0");
    EXPECT_EQ(streams.console(), asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(fs::file_size(folder / "tiles.txt"), reportLeftAlone(manyPairs()).size());
    EXPECT_TRUE(readFile(folder / "tiles.txt") == reportLeftAlone(manyPairs())) << "not the run's report";
    // A run without the planted report takes a few MiB; the planted report's
    // bytes alone would take 4 GiB.
    EXPECT_LT(tool.peakMemory(), std::uint64_t{64} << 20) << "bytes at the peak";
}

INSTANTIATE_TEST_SUITE_P(Neighbour, HugeReportWrittenInPlace,
                         testing::Values(PlantedCase{"Written", false}, PlantedCase{"Interrupted", true}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::test
