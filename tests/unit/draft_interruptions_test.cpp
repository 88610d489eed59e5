// What an interruption undoes while a draft is watched, carried out as the
// handler of an ending signal carries it out, on real files: the report's
// previous bytes and length put back, or the draft's name removed, or
// nothing.

#include "output/draft_interruptions.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "common/file.h"
#include "harness/test_files.h"
#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;

// A cleanup watched while the object lives, or watched and then no longer.
class Watched {
public:
    Watched(const InterruptionCleanup& cleanup, bool stopped) {
        holdInterruptions();
        watchInterruptions(cleanup);
        if (stopped) {
            stopWatchingInterruptions();
        }
        releaseInterruptions();
    }
    ~Watched() { stopWatchingInterruptions(); }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;
};

struct UndoCase {
    std::string name;
    Undo undo;
    bool stopped;             // watched, then no longer
    std::string reportNow;    // as the interruption finds it
    std::string keptBytes;    // the report's previous bytes that were written over
    std::uint64_t oldLength;  // the report's previous length
    std::string reportAfter;
    bool draftStays;
};

class InterruptedDrafts : public testing::TestWithParam<UndoCase> {};

TEST_P(InterruptedDrafts, AreUndoneAsWatched) {
    const UndoCase& c = GetParam();
    const test::TempDir folder;
    const std::filesystem::path report = folder / "tiles.txt";
    const std::filesystem::path draft = folder / ".tiles.txt.0123456789ab.tilesift-tmp";
    test::writeFile(report, c.reportNow);
    test::writeFile(draft, "a draft");
    const File opened(open(report.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(opened.isOpen());

    InterruptionCleanup cleanup;
    cleanup.undo = c.undo;
    cleanup.name = draft.c_str();
    cleanup.file = &opened;
    cleanup.bytes = c.keptBytes.data();
    cleanup.size = c.keptBytes.size();
    cleanup.length = c.oldLength;
    const Watched watched(cleanup, c.stopped);
    undoInterruptedDraft(SIGINT);

    EXPECT_EQ(test::readFile(report), c.reportAfter);
    EXPECT_EQ(std::filesystem::exists(draft), c.draftStays);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InterruptedDrafts,
    testing::Values(
        // A longer report written in place over "old report": all of it kept.
        UndoCase{"LongerReportPutBack", Undo::putBytesBack, false, "NEW REPORT, LONGER", "old report", 10, "old report",
                 true},
        // Three bytes written so far: only those were kept, the rest is still old.
        UndoCase{"PartPutBackLengthKept", Undo::putBytesBack, false, "NEW report", "old", 10, "old report", true},
        // A report that was empty before, with nothing kept.
        UndoCase{"EmptyReportPutBack", Undo::putBytesBack, false, "NEW", "", 0, "", true},
        UndoCase{"DraftsNameRemoved", Undo::removeName, false, "old report", "", 0, "old report", false},
        UndoCase{"NothingToUndo", Undo::nothing, false, "NEW report", "old", 10, "NEW report", true},
        UndoCase{"BytesNoLongerWatched", Undo::putBytesBack, true, "NEW report", "old", 10, "NEW report", true},
        UndoCase{"NameNoLongerWatched", Undo::removeName, true, "old report", "", 0, "old report", true}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
