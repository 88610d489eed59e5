// The built program ended by a signal at random points while it writes a
// large report over an older, longer one. Whatever the moment, the folder
// then holds the previous report byte for byte or the whole new one, and no
// temporary file, except after SIGKILL, which no program can clean up
// after; the temporary file's name then says what it is.
//
// The same where no file may be made in the folder, so that the report is
// written in place, its previous bytes kept to be put back: after SIGKILL
// the report there may then be half new, half old.
//
// The runs take seconds, so they carry the label `large`.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "named_cases.h"
#include "program_run.h"
#include "support/expected_texts.h"
#include "test_files.h"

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

    // Waits until the tool announces the report stage on its console; the
    // time it saw that.
    static Clock::time_point waitForReportStage(const FileStreams& streams) {
        const Clock::time_point end = Clock::now() + 60s;
        while (streams.console().find("  Creating output file...") == std::string::npos && Clock::now() < end) {
            std::this_thread::sleep_for(200us);
        }
        return Clock::now();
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
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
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

}  // namespace
}  // namespace tilesift::test
