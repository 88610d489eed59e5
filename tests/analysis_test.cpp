#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "report/report_text.h"
#include "support/report_reader.h"
#include "support/served_files.h"
#include "test_files.h"

namespace tilesift {

// Names for the failure messages.
static void PrintTo(Stage stage, std::ostream* os) {
    constexpr const char* NAMES[] = {"companionFound", "companionNotFound", "readingTiles", "searching",
                                     "writingReport"};
    *os << NAMES[static_cast<int>(stage)];
}

static void PrintTo(Outcome outcome, std::ostream* os) {
    constexpr const char* NAMES[] = {"cannotRead",   "wrongFormat",   "readCutShort",     "notEnoughMemory",
                                     "noDuplicates", "reportWritten", "reportNotCreated", "reportNotWritten"};
    *os << NAMES[static_cast<int>(outcome)];
}

namespace {

const std::string PAGE = "C:\\work\\page1.bin";
const std::string COMPANION = "C:\\work\\page1G.bin";

Expected<DuplicateSearch> noMemoryForTheSearch(std::span<const Map16Tile>, bool) {
    return Outcome::notEnoughMemory;
}

// What one analysis did: the stages it announced, how it ended, and the
// report it handed over, if any, as text.
struct Analysis {
    std::vector<Stage> stages;
    Outcome outcome{};
    std::optional<std::string> report;
    std::vector<FileIdentity> inputs;  // handed over with the report
};

Analysis analyse(const test::ServedFiles& files, SearchFunction search, Outcome reportOutcome,
                 std::optional<std::uint64_t> memoryLeft) {
    Analysis analysis;
    AnalysisParts parts;
    parts.open = test::serveFiles(files);
    parts.search = search;
    parts.memoryLeft = [memoryLeft] { return memoryLeft; };
    parts.writeReport = [&analysis, reportOutcome](std::string_view map16Path, const DuplicateSearch& found,
                                                   std::span<const FileIdentity> inputs) {
        analysis.inputs.assign(inputs.begin(), inputs.end());
        std::ostringstream text;
        writeReportText(text, map16Path, found);
        analysis.report = text.str();
        return reportOutcome;
    };
    analysis.outcome = analyseFile(
        PAGE, [&analysis](Stage stage) { analysis.stages.push_back(stage); }, parts);
    return analysis;
}

TEST(AnalyseFile, AnnouncesEachStageAndEndsWithItsOutcome) {
    using enum Stage;
    const std::string twoEqualTiles = test::map16Bytes({7, 7});
    const std::vector<Stage> throughSearch = {companionNotFound, readingTiles, searching};
    const std::vector<Stage> throughReport = {companionNotFound, readingTiles, searching, writingReport};
    const std::vector<Stage> withCompanionThroughReport = {companionFound, readingTiles, searching, writingReport};
    struct Case {
        const char* what;
        test::ServedFiles files;
        std::vector<Stage> stages;
        Outcome outcome;
        std::vector<oracle::ReportRow> rows = {};  // of the report handed over; none when empty
        SearchFunction search = findDuplicates;
        Outcome reportOutcome = Outcome::reportWritten;
        std::optional<std::uint64_t> memoryLeft = std::nullopt;  // what the system lets the process take
    };
    const Case cases[] = {
        {"no file", {{COMPANION, test::servedFile("")}}, {}, Outcome::cannotRead},
        {"not whole tiles", {{PAGE, test::servedFile(std::string(12, '\0'))}}, {}, Outcome::wrongFormat},
        {"no tiles", {{PAGE, test::servedFile("")}}, throughSearch, Outcome::noDuplicates},
        {"two different tiles",
         {{PAGE, test::servedFile(test::map16Bytes({7, 8}))}},
         throughSearch,
         Outcome::noDuplicates},
        {"two equal tiles",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         Outcome::reportWritten,
         {{0, {1}}}},
        {"two equal tiles, different 'Acts like' values",
         {{PAGE, test::servedFile(twoEqualTiles)}, {COMPANION, test::servedFile(test::actsLikeBytes({0x25, 0x130}))}},
         {companionFound, readingTiles, searching},
         Outcome::noDuplicates},
        {"two equal tiles, equal 'Acts like' values",
         {{PAGE, test::servedFile(twoEqualTiles)}, {COMPANION, test::servedFile(test::actsLikeBytes({0x25, 0x25}))}},
         withCompanionThroughReport,
         Outcome::reportWritten,
         {{0, {1}}}},
        {"two equal tiles, a companion of the wrong size",
         {{PAGE, test::servedFile(twoEqualTiles)},
          {COMPANION, test::servedFile(test::actsLikeBytes({0x25, 0x130, 0x25}))}},
         throughReport,
         Outcome::reportWritten,
         {{0, {1}}}},
        {"no memory for the search",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughSearch,
         Outcome::notEnoughMemory,
         {},
         noMemoryForTheSearch},
        {"a report that cannot be created",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         Outcome::reportNotCreated,
         {{0, {1}}},
         findDuplicates,
         Outcome::reportNotCreated},
        {"a report that cannot be written",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         Outcome::reportNotWritten,
         {{0, {1}}},
         findDuplicates,
         Outcome::reportNotWritten},
        // Told before any tile is loaded, where the system would end the
        // process instead of refusing the memory.
        {"too little memory left for the whole analysis",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         {companionNotFound},
         Outcome::notEnoughMemory,
         {},
         findDuplicates,
         Outcome::reportWritten,
         1024},
        {"memory left for it",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         Outcome::reportWritten,
         {{0, {1}}},
         findDuplicates,
         Outcome::reportWritten,
         std::uint64_t{64} << 20},
        {"a Map16 file cut short",
         {{PAGE, {test::map16Bytes({7}), 16}}},
         {companionNotFound, readingTiles},
         Outcome::readCutShort},
        {"a companion cut short",
         {{PAGE, test::servedFile(twoEqualTiles)}, {COMPANION, {test::actsLikeBytes({0x25}), 4}}},
         {companionFound, readingTiles},
         Outcome::readCutShort},
    };
    for (const Case& c : cases) {
        const Analysis analysis = analyse(c.files, c.search, c.reportOutcome, c.memoryLeft);
        EXPECT_EQ(analysis.stages, c.stages) << c.what;
        EXPECT_EQ(analysis.outcome, c.outcome) << c.what;
        ASSERT_EQ(analysis.report.has_value(), !c.rows.empty()) << c.what;
        if (analysis.report) {
            const oracle::ReportReading reading = oracle::readReport(analysis.report.value());
            ASSERT_TRUE(reading.report.has_value()) << c.what << ": " << reading.error;
            EXPECT_EQ(reading.report.value().map16Path, PAGE) << c.what;
            EXPECT_EQ(reading.report.value().tileCount, 2) << c.what;
            EXPECT_EQ(reading.report.value().rows, c.rows) << c.what;
            // Both files are inputs, that no report may replace, whether the
            // companion was read or not.
            EXPECT_EQ(analysis.inputs.size(), c.files.size()) << c.what;
            EXPECT_TRUE(analysis.inputs.size() < 2 || analysis.inputs[0] != analysis.inputs[1]) << c.what;
        }
    }
}

}  // namespace
}  // namespace tilesift
