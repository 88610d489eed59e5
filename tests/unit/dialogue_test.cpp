#include "run/dialogue.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "harness/test_files.h"
#include "support/expected_texts.h"
#include "support/outcome_names.h"
#include "support/served_files.h"

namespace tilesift {
namespace {

// A console that keeps what it was sent, and apart from that what it had
// been sent by its last sync (a flush): what a user would see by then.
class RecordedConsole : public std::stringbuf {
public:
    const std::string& shown() const { return shown_; }

protected:
    int sync() override {
        shown_ = str();
        return 0;
    }

private:
    std::string shown_;
};

// Each stage's line is on the console before the tool goes on with that
// stage, which may take long on a large file: looked at from stand-ins for
// the parts that the stages call, and at the end.
TEST(AnalyseWithConsoleLines, ShowsEachLineBeforeTheToolGoesOn) {
    const std::string page = "page1.bin";
    const test::ServedFiles files = {{page, test::servedFile(test::map16Bytes({7, 7}))}};
    RecordedConsole console;
    std::ostream out(&console);
    std::map<std::string, std::string> shownWhen;  // by the part called

    AnalysisParts parts;
    parts.open = test::serveFiles(files);
    parts.memoryLeft = [&]() -> std::optional<std::uint64_t> {
        shownWhen["memory"] = console.shown();
        return std::nullopt;
    };
    parts.search = [&](const Map16Tiles& tiles) {
        shownWhen["search"] = console.shown();
        return findDuplicates(tiles);
    };
    parts.writeReport = [&](std::string_view, const DuplicateSearch&, std::span<const FileIdentity>,
                            std::optional<TileNumber>) {
        shownWhen["report"] = console.shown();
        return Expected<Done>(DONE);
    };
    EXPECT_EQ(analyseWithConsoleLines(page, out, parts), Outcome(OutputResult{Output::report, OutputWriting::written}));
    shownWhen["end"] = console.shown();

    const std::map<std::string, std::string> expected = {
        {"memory", test::G_NOT_FOUND},
        {"search", test::G_NOT_FOUND + test::READ_AND_SEARCH},
        {"report", test::G_NOT_FOUND + test::READ_AND_SEARCH + "  Creating output file...\n"},
        {"end", test::G_NOT_FOUND + test::READ_AND_SEARCH + test::REPORT_CREATED},
    };
    EXPECT_EQ(shownWhen, expected);
}

}  // namespace
}  // namespace tilesift
