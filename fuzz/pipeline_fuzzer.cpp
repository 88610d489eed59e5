// The whole analysis on arbitrary bytes: the input becomes a Map16 file and
// perhaps a companion (see pipeline_input.h), which analyseFile opens, loads,
// searches and reports on, all in memory. Fails when the stages or the
// outcome are not those the files call for, when the loaded tiles are not
// the bytes given, when the search differs from the plain pairwise search
// on the raw bytes (files of up to PAIRWISE_LIMIT tiles), or when the report
// does not read back as the groups found.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "fail.h"
#include "pipeline_input.h"
#include "report/report_text.h"
#include "search/search.h"
#include "support/outcome_names.h"
#include "support/pairwise_search.h"
#include "support/report_reader.h"
#include "support/served_files.h"
#include "support/tile_records.h"
#include "text.h"

namespace tilesift::fuzz {

namespace {

// The limit is inclusive and counts whole tiles of the final Map16 bytes, including those
// splitPipelineInput puts in front. Larger files still get the other checks.
constexpr TileNumber PAIRWISE_LIMIT = 512;
constexpr std::string_view MAP16_PATH = "C:\\work\\page1.bin";
// MAP16_PATH with its last four characters replaced by "G.bin". The two must stay in step, or the
// companion is served under a name the analysis does not ask for.
constexpr std::string_view COMPANION_PATH = "C:\\work\\page1G.bin";

// The input being analysed, what its files call for, and what the
// analysis did with them.
struct Run {
    // Not owned; the input must outlive the run.
    const PipelineInput* input = nullptr;
    // Map16 bytes divided by 8, rounded down when the last tile is incomplete.
    std::size_t tileCount = 0;
    bool actsLikeLoaded = false;  // a companion of 2 bytes for every tile
    int searches = 0;             // how many times the search ran
    // Set by checkedSearch and read by run to decide whether a report is due.
    bool duplicatesFound = false;
    int reports = 0;  // how many times a report was handed over
};

// Takes a span or a vector alike, giving for example "2, 5, 9"; an empty list gives empty text.
template <typename List>
std::string listText(const List& list) {
    std::string text;
    for (const auto n : list) {
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    }
    return text;
}

// Low byte first: bytes 0x34 0x12 give 0x1234. The casts to unsigned char stop a byte of 0x80 or
// more from being sign-extended into the upper bits. The caller must ensure that offset + 1 is
// within the bytes.
std::uint16_t wordAt(std::string_view bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

void checkLoadedTiles(const Run& current, const Map16Tiles& tiles) {
    const PipelineInput& input = *current.input;
    const bool actsLikeLoaded = tiles.actsLikeLoaded;
    const auto count = static_cast<std::size_t>(tiles.tileCount);
    // This comes before the loop because the loop relies on it: once the counts agree, no offset
    // runs past the Map16 bytes, and 'Acts like' values are read only from a companion of matching
    // size.
    if (count != current.tileCount || actsLikeLoaded != current.actsLikeLoaded) {
        fail(std::to_string(count) + " tiles to search " + (actsLikeLoaded ? "with" : "without") +
             " 'Acts like' values; the files hold " + std::to_string(current.tileCount) +
             (current.actsLikeLoaded ? " with" : " without"));
    }
    for (std::size_t t = 0; t < count; ++t) {
        const test::Map16Tile tile = test::tileAt(tiles, t);
        for (std::size_t k = 0; k < 4; ++k) {
            // A tile is four consecutive 2-byte words, so word 2 of tile 3 starts at byte 8 * 3 +
            // 2 * 2 = 28.
            if (tile.words[k] != wordAt(input.map16, 8 * t + 2 * k)) {
                fail("tile " + std::to_string(t) + " word " + std::to_string(k) + " loaded as " +
                     std::to_string(tile.words[k]) + ", the file holds " +
                     std::to_string(wordAt(input.map16, 8 * t + 2 * k)));
            }
        }
        // Without loaded values every tile must read back with 0.
        const std::uint16_t actsLike = actsLikeLoaded ? wordAt(input.companion.value(), 2 * t) : 0;
        if (tile.actsLike != actsLike) {
            fail("tile " + std::to_string(t) + " 'Acts like' loaded as " + std::to_string(tile.actsLike) +
                 ", expected " + std::to_string(actsLike));
        }
    }
}

void checkAgainstPairwise(const DuplicateSearch& search, const oracle::PairwiseResult& pairwise) {
    for (TileNumber t = 0; t < search.lists.tileCount; ++t) {
        const std::span<const TileNumber> list = duplicatesOf(search.lists, t);
        const std::vector<std::int32_t>& expectedList = pairwise.lists[static_cast<std::size_t>(t)];
        // The form of std::equal with both ends also compares the lengths, so a list that is
        // merely a prefix of the expected one fails.
        if (!std::equal(list.begin(), list.end(), expectedList.begin(), expectedList.end())) {
            fail("list of tile " + std::to_string(t) + ": " + listText(list) +
                 "; the pairwise search: " + listText(expectedList));
        }
    }
    // Order matters as well as content. For tiles A B B A, tile 0 finds 3 before tile 1 finds 2,
    // so the marked tiles are 3, 2 and not 2, 3.
    const std::span<const TileNumber> marked = markedTiles(search.lists);
    if (!std::equal(marked.begin(), marked.end(), pairwise.marked.begin(), pairwise.marked.end())) {
        fail("marked tiles: " + listText(marked) + "; the pairwise search: " + listText(pairwise.marked));
    }
    if (search.tilesWithDuplicates != pairwise.tilesWithDuplicates) {
        fail("tiles with duplicates: " + std::to_string(search.tilesWithDuplicates) +
             "; the pairwise search: " + std::to_string(pairwise.tilesWithDuplicates));
    }
}

// The tool's search, with the tiles it is given checked against the files'
// bytes and its result against the pairwise search.
Expected<DuplicateSearch> checkedSearch(Run& current, const Map16Tiles& tiles) {
    ++current.searches;
    checkLoadedTiles(current, tiles);
    Expected<DuplicateSearch> search = findDuplicates(tiles);
    // Running out of memory counts as a failed check here. Since fail never returns, the result
    // can be dereferenced below.
    if (!search) {
        fail("no memory for the search of " + std::to_string(tiles.tileCount) + " tiles");
    }
    if (tiles.tileCount <= PAIRWISE_LIMIT) {
        const PipelineInput& input = *current.input;
        // The pairwise search gets the companion only when its values were loaded; one of the
        // wrong size must have no influence on which tiles are equal.
        const std::optional<std::string_view> actsLike =
            tiles.actsLikeLoaded ? std::optional<std::string_view>(input.companion.value()) : std::nullopt;
        checkAgainstPairwise(*search, oracle::pairwiseSearch(input.map16, actsLike));
    }
    // Noted before the result is handed back to analyseFile, as run needs it after the analysis
    // ends.
    current.duplicatesFound = search->tilesWithDuplicates > 0;
    return search;
}

// Reads the report text back and fails unless it lays out exactly the
// groups of `search`.
void checkReport(std::string_view text, std::string_view path, const DuplicateSearch& search) {
    const oracle::ReportReading reading = oracle::readReport(text);
    if (!reading.report) {
        fail("the report: " + reading.error);
    }
    const oracle::Report& report = *reading.report;
    if (report.map16Path != path) {
        fail("the report names " + shown(report.map16Path) + ", not " + shown(path));
    }
    if (report.tileCount != search.lists.tileCount || report.tilesWithDuplicates != search.tilesWithDuplicates) {
        fail("the report counts " + std::to_string(report.tileCount) + " tiles, " +
             std::to_string(report.tilesWithDuplicates) + " with duplicates; the search " +
             std::to_string(search.lists.tileCount) + ", " + std::to_string(search.tilesWithDuplicates));
    }
    // r is the next unread row. It advances only at tiles with a non-empty list, so the rows must
    // stand in ascending order of head: tiles A B B A need a row for 0 with 3, then one for 1 with
    // 2.
    std::size_t r = 0;
    for (TileNumber t = 0; t < search.lists.tileCount; ++t) {
        const std::span<const TileNumber> found = duplicatesOf(search.lists, t);
        if (found.empty()) {
            continue;
        }
        const std::vector<std::int32_t> list(found.begin(), found.end());
        // The test for a missing row comes first, so that rows[r] is not read past the end; the
        // message below makes the same test again.
        if (r == report.rows.size() || report.rows[r].head != t || report.rows[r].duplicates != list) {
            fail("the search found tile " + std::to_string(t) + " with " + listText(list) + "; the report's row " +
                 std::to_string(r) + " is " +
                 (r == report.rows.size() ? "missing"
                                          : "tile " + std::to_string(report.rows[r].head) + " with " +
                                                listText(report.rows[r].duplicates)));
        }
        ++r;
    }
    // Every group has been matched by now, so a row left over belongs to none.
    if (r != report.rows.size()) {
        fail("the report has a row for tile " + std::to_string(report.rows[r].head) + ", which heads no group");
    }
}

// Takes the place of the report writer in AnalysisParts: the text is made in memory and checked,
// and DONE then tells analyseFile that the writing succeeded.
Expected<Done> checkedReport(Run& current, std::string_view map16Path, const DuplicateSearch& search,
                             std::span<const FileIdentity> inputs) {
    ++current.reports;
    // The Map16 file and its companion, valid or not, are the inputs that no
    // report may replace.
    if (inputs.size() != (current.input->companion ? 2U : 1U)) {
        fail(std::to_string(inputs.size()) + " input files handed to the report");
    }
    std::ostringstream text;
    writeReportText(text, map16Path, search);
    // Compared with the constant rather than the map16Path received, so a path altered on its way
    // through analyseFile is caught too.
    checkReport(text.str(), MAP16_PATH, search);
    return DONE;
}

std::string stagesText(const std::vector<Stage>& stages) {
    std::string text;
    for (const Stage stage : stages) {
        text += (text.empty() ? "" : ", ") + toString(stage);
    }
    return "{" + text + "}";
}

// Analyses one input with files served from memory and with checking versions of the search and
// the report writer. Those fail on wrong contents while analyseFile runs; what remains for the end
// is whether the stages, the number of calls and the outcome fit the files.
void run(const PipelineInput& input) {
    test::ServedFiles files = {{std::string(MAP16_PATH), test::servedFile(input.map16)}};
    if (input.companion) {
        files.emplace(COMPANION_PATH, test::servedFile(*input.companion));
    }
    AnalysisParts parts;
    parts.open = test::serveFiles(files);
    const bool wholeTiles = input.map16.size() % 8 == 0;
    // A companion counts only beside whole tiles and at exactly 2 bytes per tile: 24 Map16 bytes
    // need 6. An empty companion beside an empty Map16 file also qualifies, as 0 equals 2 * 0.
    Run current{&input, input.map16.size() / 8,
                wholeTiles && input.companion && input.companion->size() == 2 * (input.map16.size() / 8)};
    // Both lambdas hold current by reference, so it must live until analyseFile returns.
    parts.search = [&current](const Map16Tiles& tiles) { return checkedSearch(current, tiles); };
    parts.writeReport = [&current](std::string_view map16Path, const DuplicateSearch& search,
                                   std::span<const FileIdentity> inputs, std::optional<TileNumber>) {
        return checkedReport(current, map16Path, search, inputs);
    };
    std::vector<Stage> stages;
    const Outcome outcome = analyseFile(
        MAP16_PATH, [&stages](Stage stage) { stages.push_back(stage); }, parts);

    if (!wholeTiles) {
        // An incomplete last tile must be refused before any stage is announced and before the
        // search is called.
        if (outcome != Outcome{Ending::wrongFormat} || !stages.empty() || current.searches != 0) {
            fail("a Map16 file of " + std::to_string(input.map16.size()) + " bytes: outcome " + toString(outcome) +
                 " after stages " + stagesText(stages));
        }
        return;
    }
    const bool duplicates = current.duplicatesFound;
    // An empty Map16 file comes this way too: it has whole tiles, none of them, and must still be
    // searched once and end in no duplicates.
    std::vector<Stage> expectedStages = {current.actsLikeLoaded ? Stage::companionFound : Stage::companionNotFound,
                                         Stage::readingTiles, Stage::searching};
    if (duplicates) {
        expectedStages.push_back(Stage::writingReport);
    }
    const Outcome expectedOutcome =
        duplicates ? Outcome{OutputResult{Output::report, OutputWriting::written}} : Outcome{Ending::noDuplicates};
    // The counts catch what the outcome alone would hide, such as a second search or a report
    // written when nothing was found.
    if (current.searches != 1 || current.reports != (duplicates ? 1 : 0) || stages != expectedStages ||
        outcome != expectedOutcome) {
        fail(std::to_string(current.searches) + " searches, " + std::to_string(current.reports) + " reports, stages " +
             stagesText(stages) + " (expected " + stagesText(expectedStages) + "), outcome " + toString(outcome) +
             " (expected " + toString(expectedOutcome) + ")");
    }
}

}  // namespace

}  // namespace tilesift::fuzz

// libFuzzer calls this once per input. The bytes are copied into strings by splitPipelineInput, so
// nothing refers to data after the call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tilesift::fuzz::run(tilesift::fuzz::splitPipelineInput({data, size}));
    return 0;
}
