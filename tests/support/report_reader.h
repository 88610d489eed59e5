#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilesift::oracle {

// One row of a report: a tile that heads a group, and the later tiles
// equal to it.
struct ReportRow {
    std::int32_t head = 0;
    std::vector<std::int32_t> duplicates;

    friend bool operator==(const ReportRow&, const ReportRow&) = default;
};

// A report as a user reads it.
struct Report {
    std::string map16Path;  // as the first line names it
    std::int32_t tileCount = 0;
    std::int32_t tilesWithDuplicates = 0;
    std::vector<ReportRow> rows;
};

struct ReportReading {
    std::optional<Report> report;  // nullopt when the text is not laid out as a report
    std::string error;             // then what was wrong, and at which byte offset
};

// Reads a report text back, holding it to its layout on the way: the first
// line naming the Map16 file, the note on tile numbers, both counts in
// decimal and again in upper-case hexadecimal with "has" for 1 and "have"
// otherwise, the column header and its separator, then one row per group:
// its head with the bar under the header's bar (for heads of up to four
// digits), ", " between the tiles listed, and a separator after every row
// and nothing after the last. Numbers have no leading zeros and fit a
// tile number. The rows must agree with the counts: as many rows as tiles
// with duplicates, heads ascending, each list ascending after its head,
// every tile number below the tile count and in the report at most once.
ReportReading readReport(std::string_view text);

}  // namespace tilesift::oracle
