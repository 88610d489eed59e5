// The built program ended by a signal at random points while it writes a
// large report over an older, longer one. Whatever the moment, the folder
// then holds the previous report byte for byte or the whole new one, and no
// draft, except after SIGKILL in the moment between the draft's naming and
// its taking the report's place (before that it has no name, and no
// program can clean up after SIGKILL); the draft's name then says what it
// is.
//
// The same where no file may be made in the folder, so that the report is
// written in place, its previous bytes kept to be put back: after SIGKILL
// the report there may then be half new, half old.
//
// Two runs that write the same report in place take turns: one that is
// interrupted at each moment of its life, each reached exactly by
// stopping it at a system call, or that gives up waiting for its turn,
// changes nothing the other wrote.
//
// The runs take seconds, so they carry the label `large`.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "harness/program_run.h"
#include "harness/system_calls.h"
#include "harness/test_files.h"
#include "harness/tool_under_test.h"
#include "harness/wait_until.h"
#include "support/expected_texts.h"
#include "support/named_cases.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // names the cases

// 2^20 tiles in pairs of equal tiles, the second of each pair far from the
// first: a row for every pair, a report of about 60 MB.
std::string pairedTiles() {
    constexpr std::uint32_t TILES = 1u << 20;
    std::string bytes(std::size_t{8} * TILES, '\0');
    for (std::uint32_t t = 0; t < TILES; ++t) {
        const std::uint32_t pair = t % (TILES / 2);
        for (int k = 0; k < 4; ++k) {
            bytes[8 * std::size_t{t} + static_cast<std::size_t>(k)] = static_cast<char>(pair >> (8 * k));
        }
    }
    return bytes;
}

struct SignalCase {
    std::string name;
    int signal;
    bool inPlace = false;  // in a folder that may not be written, as the user nobody
};

// The name of a draft of tiles.txt, whatever its random part.
bool isDraftOfTheReport(const std::string& name) {
    return name.starts_with(".tiles.txt.") && name.ends_with(".tilesift-tmp");
}

// Waits until the tool announces the report stage on its console; the
// time it saw that.
Clock::time_point waitForReportStage(const FileStreams& streams) {
    waitUntil([&] { return streams.console().find("  Creating output file...") != std::string::npos; }, 60s, 200us);
    return Clock::now();
}

class InterruptedReport : public testing::TestWithParam<SignalCase> {
protected:
    static void SetUpTestSuite() {
        map16_ = new std::string(pairedTiles());
        // The whole new report, from a run left alone, and how long its
        // writing takes.
        TempDir folder;
        writeFile(folder / "tiles.bin", *map16_);
        FileStreams streams("tiles.bin\n");
        StartedProgram tool({TILESIFT_PROGRAM}, folder.path(), streams, LARGE_RUN);
        const Clock::time_point writing = waitForReportStage(streams);
        const std::string status = tool.wait();
        writeTime_ = Clock::now() - writing;
        ASSERT_EQ(status, "exit status 0");
        ASSERT_NE(streams.console().find(REPORT_CREATED), std::string::npos) << streams.console();
        report_ = new std::string(readFile(folder / "tiles.txt"));
    }

    static void TearDownTestSuite() {
        delete map16_;
        delete report_;
    }

    static std::string* map16_;
    static std::string* report_;
    static Clock::duration writeTime_;
};

std::string* InterruptedReport::map16_ = nullptr;
std::string* InterruptedReport::report_ = nullptr;
Clock::duration InterruptedReport::writeTime_{};

TEST_P(InterruptedReport, LeavesThePreviousReportOrTheWholeNewOne) {
    const int signal = GetParam().signal;
    const bool inPlace = GetParam().inPlace;
    ASSERT_NE(report_, nullptr);
    const ProgramCopy program(TILESIFT_PROGRAM);
    // Longer than the new report, so that writing over it in place would
    // leave its end behind.
    const std::string previous = "the previous report\n" + std::string(report_->size() + 100000, 'o');
    std::mt19937 random(static_cast<unsigned>(signal));
    std::uniform_int_distribution<long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(writeTime_).count());
    int interrupted = 0;
    for (int round = 0; round < 6; ++round) {
        TempDir folder;
        writeFile(folder / "tiles.bin", *map16_);
        writeFile(folder / "tiles.txt", previous);
        RunLimits limits = LARGE_RUN;
        if (inPlace) {
            fs::permissions(folder / "tiles.txt", fs::perms(0666));
            fs::permissions(folder.path(), fs::perms(0555));
            limits.unprivileged = true;
        }

        FileStreams streams("tiles.bin\n");
        StartedProgram tool({program.path().string()}, folder.path(), streams, limits);
        waitForReportStage(streams);
        letTimePass(std::chrono::microseconds(delay(random)));
        tool.sendSignal(signal);
        const std::string status = tool.wait();
        fs::permissions(folder.path(), fs::perms(0755));

        const bool killed = status == "killed by signal " + std::to_string(signal);
        EXPECT_TRUE(killed || status == "exit status 0") << status;
        interrupted += killed ? 1 : 0;
        std::vector<std::string> names = namesIn(folder.path());
        if (signal == SIGKILL && names.size() == 3) {
            EXPECT_PRED1(isDraftOfTheReport, names[0]);
            names.erase(names.begin());
        }
        EXPECT_EQ(names, (std::vector<std::string>{"tiles.bin", "tiles.txt"})) << "round " << round;
        if (inPlace && signal == SIGKILL) {
            continue;  // nothing is put back
        }
        const std::string left = readFile(folder / "tiles.txt");
        EXPECT_TRUE(left == previous || left == *report_)
            << "round " << round << ": a report of " << left.size() << " bytes, beginning " << left.substr(0, 40)
            << "; the previous one has " << previous.size() << ", the new one " << report_->size();
    }
    EXPECT_GT(interrupted, 0) << "every run ended before the signal came";
}

INSTANTIATE_TEST_SUITE_P(Large, InterruptedReport,
                         testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"HangUp", SIGHUP}, SignalCase{"Quit", SIGQUIT},
                                         SignalCase{"Kill", SIGKILL}, SignalCase{"InterruptInPlace", SIGINT, true},
                                         SignalCase{"TerminateInPlace", SIGTERM, true},
                                         SignalCase{"HangUpInPlace", SIGHUP, true},
                                         SignalCase{"QuitInPlace", SIGQUIT, true},
                                         SignalCase{"KillInPlace", SIGKILL, true}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Two runs that write the same report in place, in a folder that may not be
// written, as the user nobody: the first on the 2^20 tiles typed as
// "tiles.bin", the second typed as "./tiles.bin", so that their reports
// differ in their first line. They take turns: a run that is interrupted,
// or that gives up waiting for its turn, changes nothing another run left;
// one left alone writes its whole report once the other's is done.

const std::string REPORTED = G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED;

// The two runs' reports, each from a run left alone.
struct InPlaceReferences {
    std::string map16;
    std::string firstReport;   // typed as "tiles.bin"
    std::string secondReport;  // typed as "./tiles.bin"
};

// Made once, by the first test that needs them.
const InPlaceReferences& inPlaceReferences() {
    static const InPlaceReferences references = [] {
        InPlaceReferences made;
        made.map16 = pairedTiles();
        for (const bool second : {false, true}) {
            TempDir folder;
            writeFile(folder / "tiles.bin", made.map16);
            const ProgramRun run =
                runProgram({TILESIFT_PROGRAM}, folder.path(), second ? "./tiles.bin\n" : "tiles.bin\n", LARGE_RUN);
            EXPECT_EQ(run.status, "exit status 0");
            EXPECT_EQ(run.console, BANNER + PROMPT + REPORTED + closing());
            (second ? made.secondReport : made.firstReport) = readFile(folder / "tiles.txt");
        }
        return made;
    }();
    return references;
}

// Waits until `file` begins with `head`, the run `writer` having begun to
// write it, or until `writer` has ended, for at most `limit`; whether
// `file` then begins with `head`.
bool waitForHead(const fs::path& file, const std::string& head, StartedProgram& writer, Clock::duration limit = 60s) {
    waitUntil([&] { return readStart(file, head.size()) == head || !writer.running(); }, limit, 200us);
    return readStart(file, head.size()) == head;
}

// A folder for the two runs: the tiles, and an older report longer than
// either run's, that anyone may write, in a folder that may not be
// written. Its folder may be written again when the object goes.
class InPlaceFolder {
public:
    explicit InPlaceFolder(const InPlaceReferences& references) {
        writeFile(folder_ / "tiles.bin", references.map16);
        writeFile(folder_ / "tiles.txt",
                  "the previous report\n" + std::string(references.secondReport.size() + 100000, 'o'));
        fs::permissions(folder_ / "tiles.txt", fs::perms(0666));
        fs::permissions(folder_.path(), fs::perms(0555));
    }
    ~InPlaceFolder() { fs::permissions(folder_.path(), fs::perms(0755)); }
    InPlaceFolder(const InPlaceFolder&) = delete;
    InPlaceFolder& operator=(const InPlaceFolder&) = delete;

    const fs::path& path() const { return folder_.path(); }
    fs::path report() const { return folder_ / "tiles.txt"; }

private:
    TempDir folder_;
};

RunLimits inPlaceRun(bool traced = false) {
    RunLimits limits = LARGE_RUN;
    limits.unprivileged = true;
    limits.traced = traced;
    return limits;
}

// How the report a run left compares with the two runs' reports.
std::string describeReport(const std::string& left, const InPlaceReferences& references) {
    return "a report of " + std::to_string(left.size()) + " bytes, beginning \"" + left.substr(0, 40) +
           "\"; the first run's has " + std::to_string(references.firstReport.size()) + ", the second's " +
           std::to_string(references.secondReport.size());
}

// When the second run's signal comes. The first run is stopped at its
// first write over the report, holding its turn, until the second is
// signalled (or, for whileItWrites, has ended before the second starts);
// the second is stopped at the call named, and signalled there. Never at a
// moment picked by a timer: one that came after the second's report was
// in place but before it said "File created." would find that whole report
// there, rightly, which a run interrupted while writing never leaves.
enum class Moment {
    atItsStart,     // as it opens the Map16 file, before it has read anything
    whileItReads,   // at its first read of the tiles, long before its report
    whileItWaits,   // at its report, refused its turn while the first writes
    whileItWrites,  // at its first write over the report, the first's whole
    never,          // after it has ended: it waits for the first, then writes
};

struct MomentCase {
    const char* name;
    Moment moment;
};

// A signal to the second run, and the moment it comes.
struct WritersCase {
    std::string name;
    int signal;
    MomentCase moment;
};

// Every signal of `signals` at every moment.
std::vector<WritersCase> signalsAtEveryMoment(const std::vector<SignalCase>& signals) {
    const MomentCase moments[] = {{"at its start", Moment::atItsStart},
                                  {"while it reads its tiles", Moment::whileItReads},
                                  {"while it waits for its turn", Moment::whileItWaits},
                                  {"while it writes over the first's report", Moment::whileItWrites},
                                  {"never", Moment::never}};
    const char* const rowNames[] = {"AtItsStart", "WhileItReads", "WhileItWaits", "WhileItWrites", "Never"};
    std::vector<WritersCase> cases;
    for (const SignalCase& signal : signals) {
        for (std::size_t m = 0; m < std::size(moments); ++m) {
            cases.push_back({signal.name + rowNames[m], signal.signal, moments[m]});
        }
    }
    return cases;
}

// The call at which the second run is stopped for `moment`; `wroteFirst`
// is set where it wrote to the report instead of waiting its turn.
SystemCallPick secondStopsAt(Moment moment, const std::shared_ptr<bool>& wroteFirst) {
    switch (moment) {
        case Moment::atItsStart:
            return [](const SystemCallExit& call) { return openedFileEndingIn(call, "/tiles.bin"); };
        case Moment::whileItReads:
            return [](const SystemCallExit& call) { return readFromFileEndingIn(call, "/tiles.bin"); };
        case Moment::whileItWaits:
            return [wroteFirst](const SystemCallExit& call) {
                *wroteFirst = *wroteFirst || wroteToFileEndingIn(call, "/tiles.txt");
                return *wroteFirst || refusedLockOfFileEndingIn(call, "/tiles.txt");
            };
        case Moment::whileItWrites:
            return [](const SystemCallExit& call) { return wroteToFileEndingIn(call, "/tiles.txt"); };
        case Moment::never:
            break;
    }
    return {};
}

class InPlaceWriters : public testing::TestWithParam<WritersCase> {};

TEST_P(InPlaceWriters, TakeTurnsAndAnInterruptedOneChangesNothing) {
    if (const std::string why = tracingUnavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const int signal = GetParam().signal;
    const InPlaceReferences& references = inPlaceReferences();
    ASSERT_FALSE(references.firstReport.empty());
    ASSERT_NE(references.firstReport, references.secondReport);
    const ProgramCopy program(TILESIFT_PROGRAM);
    const MomentCase& moment = GetParam().moment;
    SCOPED_TRACE(std::string("signal ") + moment.name);
    const bool signalled = moment.moment != Moment::never;
    std::string firstStatus;
    std::string secondStatus;
    FileStreams firstStreams("tiles.bin\n");
    FileStreams secondStreams("./tiles.bin\n");
    const InPlaceFolder folder(references);
    const auto wroteFirst = std::make_shared<bool>(false);
    {
        StartedProgram first({program.path().string()}, folder.path(), firstStreams, inPlaceRun(true));
        ASSERT_TRUE(first.runUntilSystemCall([](const SystemCallExit& call) {
            return wroteToFileEndingIn(call, "/tiles.txt");
        })) << "the first run ended before it wrote its report:\n"
            << firstStreams.console();
        if (moment.moment == Moment::whileItWrites) {
            first.letGo();
            firstStatus = first.wait();
        }
        StartedProgram second({program.path().string()}, folder.path(), secondStreams, inPlaceRun(signalled));
        if (signalled) {
            ASSERT_TRUE(second.runUntilSystemCall(secondStopsAt(moment.moment, wroteFirst)))
                << "the second run ended before the moment:\n"
                << secondStreams.console();
            second.sendSignal(signal);
            second.letGo();
        }
        first.letGo();
        secondStatus = second.wait();
        firstStatus = first.wait();
    }

    EXPECT_FALSE(*wroteFirst) << "the second run wrote over the report while the first was writing it";
    EXPECT_EQ(firstStatus, "exit status 0");
    EXPECT_EQ(firstStreams.console(), BANNER + PROMPT + REPORTED + closing());
    const std::string secondConsole = secondStreams.console();
    const bool secondInterrupted = secondStatus == "killed by signal " + std::to_string(signal);
    const bool secondCreated =
        secondStatus == "exit status 0" && secondConsole == BANNER + PROMPT + REPORTED + closing();
    const bool secondGaveUp =
        secondStatus == "exit status 0" &&
        secondConsole == BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_WRITTEN + closing();
    if (signalled) {
        EXPECT_TRUE(secondInterrupted) << "the second run: " << secondStatus << "\n" << secondConsole;
    } else {
        // It gives up only where the first takes longer than its
        // patience, as on a machine far too busy.
        EXPECT_TRUE(secondCreated || secondGaveUp) << "the second run: " << secondStatus << "\n" << secondConsole;
    }
    const bool atItsReport = secondConsole.find("  Creating output file...") != std::string::npos;
    EXPECT_EQ(atItsReport, moment.moment != Moment::atItsStart && moment.moment != Moment::whileItReads)
        << secondConsole;

    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"}));
    const std::string left = readFile(folder.report());
    const std::string& expected = secondCreated ? references.secondReport : references.firstReport;
    EXPECT_TRUE(left == expected) << "the second run " << (secondInterrupted ? "was" : "was not") << " interrupted and "
                                  << (secondCreated ? "said" : "did not say") << " \"File created.\"; "
                                  << describeReport(left, references);
}

INSTANTIATE_TEST_SUITE_P(Large, InPlaceWriters,
                         testing::ValuesIn(signalsAtEveryMoment({SignalCase{"Interrupt", SIGINT},
                                                                 SignalCase{"Terminate", SIGTERM}})),
                         testing::PrintToStringParamName());

// A first run held up while it writes, for longer than a second run waits
// for its turn: the second gives up, says the report could not be written
// and leaves the report as the first has it; the first then goes on and
// writes its whole report.
TEST(InPlaceWriterHeldUp, IsWaitedForOnlySoLongAndLeftAlone) {
    const InPlaceReferences& references = inPlaceReferences();
    ASSERT_FALSE(references.firstReport.empty());
    const ProgramCopy program(TILESIFT_PROGRAM);
    FileStreams firstStreams("tiles.bin\n");
    FileStreams secondStreams("./tiles.bin\n");
    const InPlaceFolder folder(references);
    StartedProgram first({program.path().string()}, folder.path(), firstStreams, inPlaceRun());
    ASSERT_TRUE(waitForHead(folder.report(), "Duplicate tiles found in tiles.bin\n", first));
    first.sendSignal(SIGSTOP);
    const std::string held = readFile(folder.report());

    StartedProgram second({program.path().string()}, folder.path(), secondStreams, inPlaceRun());
    const std::string secondStatus = second.waitFor(60s, {});
    const std::string whileHeld = readFile(folder.report());
    first.sendSignal(SIGCONT);
    const std::string firstStatus = first.wait();

    EXPECT_EQ(secondStatus, "exit status 0");
    EXPECT_EQ(secondStreams.console(),
              BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_WRITTEN + closing());
    EXPECT_TRUE(whileHeld == held) << "the second run left " << describeReport(whileHeld, references);
    EXPECT_EQ(firstStatus, "exit status 0");
    EXPECT_EQ(firstStreams.console(), BANNER + PROMPT + REPORTED + closing());
    EXPECT_TRUE(readFile(folder.report()) == references.firstReport)
        << describeReport(readFile(folder.report()), references);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"}));
}

}  // namespace
}  // namespace tilesift::test
