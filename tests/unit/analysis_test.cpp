#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/test_files.h"
#include "report/report_text.h"
#include "support/named_cases.h"
#include "support/outcome_names.h"
#include "support/report_reader.h"
#include "support/served_files.h"

namespace tilesift {

namespace {

const std::string PAGE = "C:\\work\\page1.bin";
// Only PAGE is passed to analyseFile, which has to find this path by itself: a row that serves
// both files with a companion of the right size expects companionFound.
const std::string COMPANION = "C:\\work\\page1G.bin";

using test::PrintTo;

// How each output's writing may end, as the analysis ends with it.
const Outcome REPORT_WRITTEN = OutputResult{Output::report, OutputWriting::written};
const Outcome REPORT_NOT_CREATED = OutputResult{Output::report, OutputWriting::notCreated};
const Outcome REPORT_NOT_WRITTEN = OutputResult{Output::report, OutputWriting::notWritten};
const Outcome PAGE_MAP_WRITTEN = OutputResult{Output::pageMap, OutputWriting::written};
const Outcome PAGE_MAP_NOT_CREATED = OutputResult{Output::pageMap, OutputWriting::notCreated};
const Outcome PAGE_MAP_NOT_WRITTEN = OutputResult{Output::pageMap, OutputWriting::notWritten};

// Takes the place of findDuplicates in a row, to make the search fail without using up any memory.
Expected<DuplicateSearch> noMemoryForTheSearch(const Map16Tiles&) {
    return Ending::notEnoughMemory;
}

// What one analysis did: the stages it announced, how it ended, and the
// report it handed over, if any, as text (with tiles numbered from 0), with
// the first tile's number it was given; and whether a page map was asked of
// it, with the same tiles.
struct Analysis {
    std::vector<Stage> stages;
    Outcome outcome;
    std::optional<std::string> report;
    std::vector<FileIdentity> inputs;  // handed over with the report
    // Stays nullopt both when no report was handed over and when no first tile was given, so it
    // tells something only together with `report`.
    std::optional<TileNumber> firstTile;
    bool pageMapAsked = false;
    // Means something only when pageMapAsked is true; until then it is false because nothing was
    // compared.
    bool pageMapWithTheReportsTiles = false;
};

// What the stand-ins for the system and the output files answer.
struct Answers {
    OutputWriting report = OutputWriting::written;
    // Comes into play only after a report answered with `written`, since a failed report ends the
    // analysis before the page map.
    OutputWriting pageMap = OutputWriting::written;
    std::optional<std::uint64_t> memoryLeft = std::nullopt;  // what the system lets the process take
    // The same, asked once the report is written, when it is less by then.
    std::optional<std::uint64_t> memoryLeftAfterReport = std::nullopt;
};

Analysis analyse(const test::ServedFiles& files, SearchFunction search, const Answers& answers,
                 const AnalysisOptions& options) {
    Analysis analysis;
    AnalysisParts parts;
    parts.open = test::serveFiles(files);
    parts.search = search;
    parts.memoryLeft = [&analysis, answers] {
        // The recorded report marks the moment: before it, memoryLeft is the answer, and after it
        // memoryLeftAfterReport, if the row sets one. With 64 MiB and then 1024 bytes, the tiles
        // are loaded and searched, but the page map is refused.
        return analysis.report && answers.memoryLeftAfterReport ? answers.memoryLeftAfterReport : answers.memoryLeft;
    };
    parts.writeReport = [&analysis, answers](std::string_view map16Path, const DuplicateSearch& found,
                                             std::span<const FileIdentity> inputs,
                                             std::optional<TileNumber> firstTile) {
        analysis.inputs.assign(inputs.begin(), inputs.end());
        analysis.firstTile = firstTile;
        std::ostringstream text;
        // The first tile's number is left out of the text and recorded apart, so the rows can be
        // compared as numbers from 0 whatever firstTile is.
        writeReportText(text, map16Path, found);
        // Recorded whatever the answer is, so a row whose report cannot be created or written
        // still lists the rows that were handed over.
        analysis.report = text.str();
        return outputStep(Output::report, answers.report);
    };
    parts.writePageMap = [&analysis, answers](std::string_view map16Path, const DuplicateSearch& found,
                                              const Map16Tiles& /*tiles*/, std::span<const FileIdentity> inputs,
                                              const PageMapOptions& pageMapOptions) {
        const std::optional<TileNumber> firstTile = pageMapOptions.firstTile;
        std::ostringstream text;
        writeReportText(text, map16Path, found);
        analysis.pageMapAsked = true;
        // Rendering `found` again and comparing the texts shows whether the page map got the same
        // search result as the report. The comparison is also false when no report was recorded,
        // which catches a page map asked for too early. The tiles themselves are not compared.
        analysis.pageMapWithTheReportsTiles =
            text.str() == analysis.report && firstTile == analysis.firstTile &&
            std::equal(inputs.begin(), inputs.end(), analysis.inputs.begin(), analysis.inputs.end());
        return outputStep(Output::pageMap, answers.pageMap);
    };
    analysis.outcome = analyseFile(
        PAGE, [&analysis](Stage stage) { analysis.stages.push_back(stage); }, parts, options);
    return analysis;
}

// One analysis: the files it is given, the search and the answers of the
// stand-ins, and what it must announce, end with and hand over.
struct Case {
    std::string name;
    test::ServedFiles files;
    // The exact sequence. A stage is announced before its work, so the last one listed is where
    // the analysis stopped, and an empty list means it ended before the first.
    std::vector<Stage> stages;
    Outcome outcome;
    std::vector<oracle::ReportRow> rows = {};  // of the report handed over; none when empty
    // The members from `rows` on have defaults, so a row can end early. They are filled by
    // position, though: a row that sets answers or options has to name the search as well.
    SearchFunction search = findDuplicates;
    Answers answers = {};
    AnalysisOptions options = {};
    // Kept apart from options.pageMap, since a page map that was wished for is not reached when
    // there are no duplicates, the report fails or memory runs short.
    bool pageMapAsked = false;
};

std::vector<Case> analysisCases() {
    using enum Stage;
    // Two tiles of 8 bytes each, 16 bytes in all, with equal content. Every row that expects a
    // report uses them.
    const std::string twoEqualTiles = test::map16Bytes({7, 7});
    // These lists are named after the last stage they hold. A failure within a stage has the same
    // list as its success, and only the outcome tells the two apart.
    const std::vector<Stage> throughSearch = {companionNotFound, readingTiles, searching};
    const std::vector<Stage> throughReport = {companionNotFound, readingTiles, searching, writingReport};
    const std::vector<Stage> withCompanionThroughReport = {companionFound, readingTiles, searching, writingReport};
    const std::vector<Stage> throughPageMap = {companionNotFound, readingTiles, searching, writingReport,
                                               writingPageMap};
    const AnalysisOptions pageMap{.firstTile = std::nullopt, .pageMap = true};
    // Sizes decide several rows. 12 bytes are not a multiple of 8, so the file is refused before
    // any stage. For two tiles a companion has 2 * 2 = 4 bytes: three values make 6, and it counts
    // as not found, while one value that claims 4 is accepted and then falls short in reading.
    // Likewise 8 bytes that claim 16 fail only in readingTiles. For the first tile, 0x7FFFFFFE + 1
    // is just 0x7FFFFFFF and fits, but from 0x7FFFFFFF on the second tile would pass the limit.
    return {
        {"NoFile", {{COMPANION, test::servedFile("")}}, {}, Ending::cannotRead},
        {"NotWholeTiles", {{PAGE, test::servedFile(std::string(12, '\0'))}}, {}, Ending::wrongFormat},
        {"NoTiles", {{PAGE, test::servedFile("")}}, throughSearch, Ending::noDuplicates},
        {"TwoDifferentTiles",
         {{PAGE, test::servedFile(test::map16Bytes({7, 8}))}},
         throughSearch,
         Ending::noDuplicates},
        {"TwoEqualTiles", {{PAGE, test::servedFile(twoEqualTiles)}}, throughReport, REPORT_WRITTEN, {{0, {1}}}},
        {"TwoEqualTilesDifferentActsLikeValues",
         {{PAGE, test::servedFile(twoEqualTiles)}, {COMPANION, test::servedFile(test::actsLikeBytes({0x25, 0x130}))}},
         {companionFound, readingTiles, searching},
         Ending::noDuplicates},
        {"TwoEqualTilesEqualActsLikeValues",
         {{PAGE, test::servedFile(twoEqualTiles)}, {COMPANION, test::servedFile(test::actsLikeBytes({0x25, 0x25}))}},
         withCompanionThroughReport,
         REPORT_WRITTEN,
         {{0, {1}}}},
        {"TwoEqualTilesACompanionOfTheWrongSize",
         {{PAGE, test::servedFile(twoEqualTiles)},
          {COMPANION, test::servedFile(test::actsLikeBytes({0x25, 0x130, 0x25}))}},
         throughReport,
         REPORT_WRITTEN,
         {{0, {1}}}},
        {"NoMemoryForTheSearch",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughSearch,
         Ending::notEnoughMemory,
         {},
         noMemoryForTheSearch},
        {"AReportThatCannotBeCreated",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         REPORT_NOT_CREATED,
         {{0, {1}}},
         findDuplicates,
         {.report = OutputWriting::notCreated}},
        {"AReportThatCannotBeWritten",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         REPORT_NOT_WRITTEN,
         {{0, {1}}},
         findDuplicates,
         {.report = OutputWriting::notWritten}},
        // Told before any tile is loaded, where the system would end the
        // process instead of refusing the memory.
        {"TooLittleMemoryLeftForTheWholeAnalysis",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         {companionNotFound},
         Ending::notEnoughMemory,
         {},
         findDuplicates,
         {.memoryLeft = 1024}},
        {"MemoryLeftForIt",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         REPORT_WRITTEN,
         {{0, {1}}},
         findDuplicates,
         {.memoryLeft = std::uint64_t{64} << 20}},
        {"AMap16FileCutShort",
         {{PAGE, {test::map16Bytes({7}), 16}}},
         {companionNotFound, readingTiles},
         Ending::readCutShort},
        {"ACompanionCutShort",
         {{PAGE, test::servedFile(twoEqualTiles)}, {COMPANION, {test::actsLikeBytes({0x25}), 4}}},
         {companionFound, readingTiles},
         Ending::readCutShort},
        // The page map, once the report is in place, of the same tiles.
        {"APageMap",
         {{PAGE, test::servedFile(twoEqualTiles)}, {COMPANION, test::servedFile(test::actsLikeBytes({0x25, 0x25}))}},
         {companionFound, readingTiles, searching, writingReport, writingPageMap},
         PAGE_MAP_WRITTEN,
         {{0, {1}}},
         findDuplicates,
         {},
         pageMap,
         true},
        {"APageMapThatCannotBeCreated",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughPageMap,
         PAGE_MAP_NOT_CREATED,
         {{0, {1}}},
         findDuplicates,
         {.pageMap = OutputWriting::notCreated},
         pageMap,
         true},
        {"APageMapThatCannotBeWritten",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughPageMap,
         PAGE_MAP_NOT_WRITTEN,
         {{0, {1}}},
         findDuplicates,
         {.pageMap = OutputWriting::notWritten},
         pageMap,
         true},
        {"NoPageMapAfterAReportThatCannotBeWritten",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         REPORT_NOT_WRITTEN,
         {{0, {1}}},
         findDuplicates,
         {.report = OutputWriting::notWritten},
         pageMap},
        {"NoPageMapWithoutDuplicates",
         {{PAGE, test::servedFile(test::map16Bytes({7, 8}))}},
         throughSearch,
         Ending::noDuplicates,
         {},
         findDuplicates,
         {},
         pageMap},
        // Where the system would end the process instead of refusing the
        // memory, the page map is not written, and the report stays.
        {"TooLittleMemoryLeftForThePageMap",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughPageMap,
         PAGE_MAP_NOT_WRITTEN,
         {{0, {1}}},
         findDuplicates,
         {.memoryLeft = std::uint64_t{64} << 20, .memoryLeftAfterReport = 1024},
         pageMap},
        {"MemoryLeftForThePageMap",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughPageMap,
         PAGE_MAP_WRITTEN,
         {{0, {1}}},
         findDuplicates,
         {.memoryLeft = std::uint64_t{64} << 20, .memoryLeftAfterReport = std::uint64_t{1} << 20},
         pageMap,
         true},
        // The first tile's number goes to the report; the last tile's number
        // may not pass 0x7FFFFFFF.
        {"AFirstTile",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         REPORT_WRITTEN,
         {{0, {1}}},
         findDuplicates,
         {},
         {.firstTile = 0x7FFFFFFE}},
        {"AFirstTileAfterWhichTheLastTilesNumberIsTooLarge",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         {},
         Ending::wrongFormat,
         {},
         findDuplicates,
         {},
         {.firstTile = 0x7FFFFFFF}},
    };
}

class AnalyseFile : public testing::TestWithParam<Case> {};

TEST_P(AnalyseFile, AnnouncesEachStageAndEndsWithItsOutcome) {
    const Case& row = GetParam();
    const Analysis analysis = analyse(row.files, row.search, row.answers, row.options);
    EXPECT_EQ(analysis.stages, row.stages);
    EXPECT_EQ(analysis.outcome, row.outcome);
    EXPECT_EQ(analysis.pageMapAsked, row.pageMapAsked);
    // Holds trivially where no page map was asked for; whether one should have been is checked
    // just above.
    EXPECT_TRUE(!analysis.pageMapAsked || analysis.pageMapWithTheReportsTiles);
    if (analysis.report) {
        EXPECT_EQ(analysis.firstTile, row.options.firstTile);
    }
    // Empty rows demand that no report was handed over at all, not a report without rows. ASSERT
    // stops here, as the checks below would have the wrong thing to read.
    ASSERT_EQ(analysis.report.has_value(), !row.rows.empty());
    if (analysis.report) {
        // The oracle also holds the text to its layout and its counts to its rows, so a malformed
        // report fails here with the byte offset in the message.
        const oracle::ReportReading reading = oracle::readReport(analysis.report.value());
        ASSERT_TRUE(reading.report.has_value()) << reading.error;
        EXPECT_EQ(reading.report.value().map16Path, PAGE);
        // Fixed at 2 because each row with a report serves twoEqualTiles; a row with another
        // number of tiles would need its own count.
        EXPECT_EQ(reading.report.value().tileCount, 2);
        EXPECT_EQ(reading.report.value().rows, row.rows);
        // Both files are inputs, that no report may replace, whether the
        // companion was read or not.
        EXPECT_EQ(analysis.inputs.size(), row.files.size());
        // serveFiles numbers the files by their place in the map, so the page and its companion
        // have to arrive as two different identities, not one of them twice.
        EXPECT_TRUE(analysis.inputs.size() < 2 || analysis.inputs[0] != analysis.inputs[1]);
    }
}

// The test names come from how a Case prints. gtest accepts only unique names of letters, digits
// and underscores, which binds the names in the table.
INSTANTIATE_TEST_SUITE_P(Cases, AnalyseFile, testing::ValuesIn(analysisCases()), testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
