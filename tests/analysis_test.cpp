#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // Indexed by the enumerator's value, so the names have to stand in the order of the
    // enumerators, without gaps; a stage added without a name would read past the end.
    constexpr const char* NAMES[] = {"companionFound", "companionNotFound", "readingTiles",
                                     "searching",      "writingReport",     "writingPageMap"};
    *os << NAMES[static_cast<int>(stage)];
}

// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of the printed type. That
// lookup does not enter an unnamed namespace, so both overloads stay outside the one below.
static void PrintTo(Outcome outcome, std::ostream* os) {
    constexpr const char* NAMES[] = {"cannotRead",     "wrongFormat",       "readCutShort",     "notEnoughMemory",
                                     "noDuplicates",   "reportWritten",     "reportNotCreated", "reportNotWritten",
                                     "pageMapWritten", "pageMapNotCreated", "pageMapNotWritten"};
    *os << NAMES[static_cast<int>(outcome)];
}

namespace {

// The two paths the cases serve files under. The companion's name is the page's with a G before
// the extension; a case that leaves out COMPANION has no companion to find.
const std::string PAGE = "C:\\work\\page1.bin";
const std::string COMPANION = "C:\\work\\page1G.bin";

// Fails as a search does when its memory is refused, without having to use up any. The case that
// uses it expects the outcome to come back unchanged, with no report handed over.
Expected<DuplicateSearch> noMemoryForTheSearch(const Map16Tiles&) {
    return Outcome::notEnoughMemory;
}

// What one analysis did: the stages it announced, how it ended, and the
// report it handed over, if any, as text (with tiles numbered from 0), with
// the first tile's number it was given; and whether a page map was asked of
// it, with the same tiles.
struct Analysis {
    std::vector<Stage> stages;
    Outcome outcome{};
    // Empty until the report writer is called, which makes it the sign both of whether a report
    // was asked for and of whether the analysis has got past that point.
    std::optional<std::string> report;
    std::vector<FileIdentity> inputs;  // handed over with the report
    // Also empty when no report was asked for, so it says something about the options only when
    // `report` is set.
    std::optional<TileNumber> firstTile;
    bool pageMapAsked = false;
    bool pageMapWithTheReportsTiles = false;
};

// What the stand-ins for the system and the output files answer.
struct Answers {
    Outcome report = Outcome::reportWritten;
    Outcome pageMap = Outcome::pageMapWritten;
    // With no value, as in most cases, nothing holds the analysis back for want of memory.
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
        // The recorded report tells the two moments apart. With 64 MiB left at first and 1024
        // bytes afterwards, the check before loading passes and the one before the page map fails.
        // Without a second figure the first holds throughout.
        return analysis.report && answers.memoryLeftAfterReport ? answers.memoryLeftAfterReport : answers.memoryLeft;
    };
    parts.writeReport = [&analysis, answers](std::string_view map16Path, const DuplicateSearch& found,
                                             std::span<const FileIdentity> inputs,
                                             std::optional<TileNumber> firstTile) {
        // Copied, since a span does not own its elements and the record is read after the analysis
        // has ended.
        analysis.inputs.assign(inputs.begin(), inputs.end());
        analysis.firstTile = firstTile;
        std::ostringstream text;
        writeReportText(text, map16Path, found);
        analysis.report = text.str();
        // The text is recorded before this answer is given, whatever the answer is. That is why
        // the cases whose report cannot be created or written still expect rows.
        return answers.report;
    };
    parts.writePageMap = [&analysis, answers](std::string_view map16Path, const DuplicateSearch& found,
                                              std::span<const FileIdentity> inputs,
                                              std::optional<TileNumber> firstTile) {
        // The same text is made again from what the page map was given, so that comparing two
        // strings shows whether the path and the duplicates are those the report had.
        std::ostringstream text;
        writeReportText(text, map16Path, found);
        analysis.pageMapAsked = true;
        // An empty optional equals no string, so a page map asked for before any report gives
        // false. The form of std::equal with both ends also compares the lengths, so a missing
        // input file is noticed too.
        analysis.pageMapWithTheReportsTiles =
            text.str() == analysis.report && firstTile == analysis.firstTile &&
            std::equal(inputs.begin(), inputs.end(), analysis.inputs.begin(), analysis.inputs.end());
        return answers.pageMap;
    };
    analysis.outcome = analyseFile(
        PAGE, [&analysis](Stage stage) { analysis.stages.push_back(stage); }, parts, options);
    return analysis;
}

// Each case states the files served, the stages in order and the outcome; the remaining members
// default to a plain run with the real search and writers that succeed. The stages matter as much
// as the outcome, since they show how far the analysis went: notEnoughMemory comes after
// `searching` when the search fails, but before `readingTiles` when the memory check does.
TEST(AnalyseFile, AnnouncesEachStageAndEndsWithItsOutcome) {
    using enum Stage;
    // Equal numbers make equal tiles, so {7, 7} is 16 bytes holding tile 0 and its duplicate, tile
    // 1.
    const std::string twoEqualTiles = test::map16Bytes({7, 7});
    const std::vector<Stage> throughSearch = {companionNotFound, readingTiles, searching};
    const std::vector<Stage> throughReport = {companionNotFound, readingTiles, searching, writingReport};
    const std::vector<Stage> withCompanionThroughReport = {companionFound, readingTiles, searching, writingReport};
    // The cases fill these members by position, so a new member belongs at the end, with a
    // default, or the cases have to be changed with it.
    struct Case {
        const char* what;
        test::ServedFiles files;
        std::vector<Stage> stages;
        Outcome outcome;
        // Each row is a head and its later equals: {0, {1}} says that tile 1 repeats tile 0.
        std::vector<oracle::ReportRow> rows = {};  // of the report handed over; none when empty
        SearchFunction search = findDuplicates;
        Answers answers = {};
        AnalysisOptions options = {};
        // Not the same as having writingPageMap among the stages: when memory runs short after the
        // report, that stage is announced but the writer is never called.
        bool pageMapAsked = false;
    };
    const std::vector<Stage> throughPageMap = {companionNotFound, readingTiles, searching, writingReport,
                                               writingPageMap};
    const AnalysisOptions pageMap{.firstTile = std::nullopt, .pageMap = true};
    // Some limits in numbers: 12 bytes are not a whole number of 8-byte tiles, so the format is
    // wrong, while 0 bytes are no tiles and get as far as the search. Three 'Acts like' values do
    // not fit two tiles, so that companion counts as not found. Two tiles from 0x7FFFFFFE end at
    // 0x7FFFFFFF, the last number allowed; from 0x7FFFFFFF they would end one past it.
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
         {.report = Outcome::reportNotCreated}},
        {"a report that cannot be written",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         Outcome::reportNotWritten,
         {{0, {1}}},
         findDuplicates,
         {.report = Outcome::reportNotWritten}},
        // Told before any tile is loaded, where the system would end the
        // process instead of refusing the memory.
        {"too little memory left for the whole analysis",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         {companionNotFound},
         Outcome::notEnoughMemory,
         {},
         findDuplicates,
         {.memoryLeft = 1024}},
        {"memory left for it",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         Outcome::reportWritten,
         {{0, {1}}},
         findDuplicates,
         {.memoryLeft = std::uint64_t{64} << 20}},
        {"a Map16 file cut short",
         {{PAGE, {test::map16Bytes({7}), 16}}},
         {companionNotFound, readingTiles},
         Outcome::readCutShort},
        {"a companion cut short",
         {{PAGE, test::servedFile(twoEqualTiles)}, {COMPANION, {test::actsLikeBytes({0x25}), 4}}},
         {companionFound, readingTiles},
         Outcome::readCutShort},
        // The page map, once the report is in place, of the same tiles.
        {"a page map",
         {{PAGE, test::servedFile(twoEqualTiles)}, {COMPANION, test::servedFile(test::actsLikeBytes({0x25, 0x25}))}},
         {companionFound, readingTiles, searching, writingReport, writingPageMap},
         Outcome::pageMapWritten,
         {{0, {1}}},
         findDuplicates,
         {},
         pageMap,
         true},
        {"a page map that cannot be created",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughPageMap,
         Outcome::pageMapNotCreated,
         {{0, {1}}},
         findDuplicates,
         {.pageMap = Outcome::pageMapNotCreated},
         pageMap,
         true},
        {"a page map that cannot be written",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughPageMap,
         Outcome::pageMapNotWritten,
         {{0, {1}}},
         findDuplicates,
         {.pageMap = Outcome::pageMapNotWritten},
         pageMap,
         true},
        {"no page map after a report that cannot be written",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         Outcome::reportNotWritten,
         {{0, {1}}},
         findDuplicates,
         {.report = Outcome::reportNotWritten},
         pageMap},
        {"no page map without duplicates",
         {{PAGE, test::servedFile(test::map16Bytes({7, 8}))}},
         throughSearch,
         Outcome::noDuplicates,
         {},
         findDuplicates,
         {},
         pageMap},
        // Where the system would end the process instead of refusing the
        // memory, the page map is not written, and the report stays.
        {"too little memory left for the page map",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughPageMap,
         Outcome::pageMapNotWritten,
         {{0, {1}}},
         findDuplicates,
         {.memoryLeft = std::uint64_t{64} << 20, .memoryLeftAfterReport = 1024},
         pageMap},
        {"memory left for the page map",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughPageMap,
         Outcome::pageMapWritten,
         {{0, {1}}},
         findDuplicates,
         {.memoryLeft = std::uint64_t{64} << 20, .memoryLeftAfterReport = std::uint64_t{1} << 20},
         pageMap,
         true},
        // The first tile's number goes to the report; the last tile's number
        // may not pass 0x7FFFFFFF.
        {"a first tile",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         throughReport,
         Outcome::reportWritten,
         {{0, {1}}},
         findDuplicates,
         {},
         {.firstTile = 0x7FFFFFFE}},
        {"a first tile after which the last tile's number is too large",
         {{PAGE, test::servedFile(twoEqualTiles)}},
         {},
         Outcome::wrongFormat,
         {},
         findDuplicates,
         {},
         {.firstTile = 0x7FFFFFFF}},
    };
    for (const Case& c : cases) {
        const Analysis analysis = analyse(c.files, c.search, c.answers, c.options);
        EXPECT_EQ(analysis.stages, c.stages) << c.what;
        EXPECT_EQ(analysis.outcome, c.outcome) << c.what;
        EXPECT_EQ(analysis.pageMapAsked, c.pageMapAsked) << c.what;
        // Holds trivially when no page map was asked for; the line before settles whether one
        // should have been.
        EXPECT_TRUE(!analysis.pageMapAsked || analysis.pageMapWithTheReportsTiles) << c.what;
        if (analysis.report) {
            EXPECT_EQ(analysis.firstTile, c.options.firstTile) << c.what;
        }
        // A fatal check: a report too many or too few ends the whole test, and the cases after it
        // are not run.
        ASSERT_EQ(analysis.report.has_value(), !c.rows.empty()) << c.what;
        if (analysis.report) {
            // Read back by the reader in the test support instead of being compared as text, so
            // the cases state rows and not the report's wording.
            const oracle::ReportReading reading = oracle::readReport(analysis.report.value());
            // Has to be fatal, because the lines below take the value of the reading without
            // asking again.
            ASSERT_TRUE(reading.report.has_value()) << c.what << ": " << reading.error;
            EXPECT_EQ(reading.report.value().map16Path, PAGE) << c.what;
            // Every case that expects a report serves two tiles. One with another number of tiles
            // would need the count stated in the case.
            EXPECT_EQ(reading.report.value().tileCount, 2) << c.what;
            EXPECT_EQ(reading.report.value().rows, c.rows) << c.what;
            // Both files are inputs, that no report may replace, whether the
            // companion was read or not.
            EXPECT_EQ(analysis.inputs.size(), c.files.size()) << c.what;
            // Two inputs with the same identity would mean that one file was listed twice and the
            // other left out. With fewer than two there is nothing to compare, and the size is
            // tested first so that inputs[1] is not read.
            EXPECT_TRUE(analysis.inputs.size() < 2 || analysis.inputs[0] != analysis.inputs[1]) << c.what;
        }
    }
}

}  // namespace
}  // namespace tilesift
