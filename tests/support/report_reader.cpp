/*
 * Parses a report's text strictly and returns either its contents or a message about the first
 * fault. Reader keeps one position in the text and moves it forward over literals, lines and
 * numbers, and its fail throws a LayoutFault with that position. readReport takes the head, then
 * rows until the text ends, and only then lets checkRows compare the numbers with each other,
 * since that needs the full set of rows. It catches the LayoutFault, so callers get a layout error
 * as a value, not as an exception.
 */
#include "support/report_reader.h"

#include <cstddef>
#include <limits>

namespace tilesift::oracle {

namespace {

constexpr std::string_view TITLE = "Duplicate tiles found in ";
// Starts with the line break that ends the path's line, because line() leaves that break unread.
constexpr std::string_view NOTE =
    "\n(Tile numbers are relative - the first tile in the file will always be called 0,\n"
    "no matter what tile number it actually is in Lunar Magic.)\n\n";
constexpr std::string_view COLUMN_HEADER = " Tile number | List of duplicates\n";
constexpr std::string_view SEPARATOR = "-------------|------------------------ --- -- -";
// Comes to 13: a space, the 11 characters of "Tile number" and another space stand before the bar.
constexpr std::size_t BAR_COLUMN = COLUMN_HEADER.find('|');  // counted from 0

// Thrown by the reader on the first fault; readReport turns it into the
// error message.
struct LayoutFault {
    std::string message;
};

// Walks through the text, stopping with the offset and what was expected
// wherever the text is not laid out as a report.
class Reader {
public:
    // Keeps only a view, so the text must outlive the reader.
    explicit Reader(std::string_view text) : text_(text) {}

    [[noreturn]] void fail(const std::string& what) const {
        // Quotes up to 40 characters on each side of the position; near the start the subtraction
        // would wrap around, hence the 0.
        const std::size_t from = at_ < 40 ? 0 : at_ - 40;
        throw LayoutFault{what + " at offset " + std::to_string(at_) + ", after \"" +
                          std::string(text_.substr(from, at_ - from)) + "\", before \"" +
                          std::string(text_.substr(at_, 40)) + "\""};
    }

    bool atEnd() const { return at_ == text_.size(); }

    // Characters since the start of the line, counted from 0.
    std::size_t column() const {
        const std::size_t lineBreak = text_.substr(0, at_).rfind('\n');
        // Without an earlier line break the position is on the first line and is itself the
        // column.
        return lineBreak == std::string_view::npos ? at_ : at_ - lineBreak - 1;
    }

    // Moves on only when the whole literal matches, so a caller can try another one from the same
    // place. Near the end of the text the slice comes out shorter and does not match.
    bool takes(std::string_view literal) {
        if (text_.substr(at_, literal.size()) != literal) {
            return false;
        }
        at_ += literal.size();
        return true;
    }

    void expect(std::string_view literal) {
        if (!takes(literal)) {
            fail("expected \"" + std::string(literal) + "\"");
        }
    }

    // The text up to the next line break, which stays.
    std::string line() {
        const std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) {
            fail("expected a line break");
        }
        std::string taken(text_.substr(at_, end - at_));
        at_ = end;
        return taken;
    }

    // A number in base 10 or upper-case base 16, without leading zeros,
    // that fits a tile number; how many digits it had into `digits`.
    std::int32_t number(int base, std::size_t* digits = nullptr) {
        const std::size_t first = at_;
        // Wider than the result: the value is checked against the 32-bit maximum after each digit,
        // so the next multiplication by 16 cannot overflow.
        std::int64_t value = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (base == 16 && c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) {
                break;
            }
            // Fails at the second digit, so that a lone "0" is accepted while "01" is not.
            if (at_ > first && text_[first] == '0') {
                fail("leading zero");
            }
            value = value * base + digit;
            if (value > std::numeric_limits<std::int32_t>::max()) {
                fail("number beyond any tile number");
            }
            ++at_;
        }
        // No digit was taken, for instance because the text ended or, in base 16, a lower-case
        // letter came first.
        if (at_ == first) {
            fail(base == 10 ? "expected a decimal number" : "expected an upper-case hexadecimal number");
        }
        if (digits != nullptr) {
            *digits = at_ - first;
        }
        return static_cast<std::int32_t>(value);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// A count in decimal, then `between` and the same count in hexadecimal.
std::int32_t readCount(Reader& reader, std::string_view between, std::string_view what) {
    // For 26 tiles the text reads "26 tiles (0x1A": 26, then `between`, then 1A, which must give
    // 26 again.
    const std::int32_t decimal = reader.number(10);
    reader.expect(between);
    const std::int32_t hex = reader.number(16);
    if (decimal != hex) {
        reader.fail(std::string(what) + ": " + std::to_string(decimal) + " in decimal but " + std::to_string(hex) +
                    " in hexadecimal");
    }
    return decimal;
}

ReportRow readRow(Reader& reader) {
    ReportRow row;
    reader.expect("\n        ");
    std::size_t digits = 0;
    row.head = reader.number(16, &digits);
    // Pads the head to four characters: "1A" must be followed by two spaces, and a head of four or
    // more digits by none.
    reader.expect(std::string(digits < 4 ? 4 - digits : 0, ' '));
    // The bar comes one column after the next space. With head 1A that is 8 + 2 + 2 = 12, plus 1,
    // the header's 13. Longer heads push the bar to the right and are exempt.
    if (digits <= 4 && reader.column() + 1 != BAR_COLUMN) {
        reader.fail("the bar of tile " + std::to_string(row.head) + " stands in column " +
                    std::to_string(reader.column() + 1) + ", the header's in column " + std::to_string(BAR_COLUMN));
    }
    reader.expect(" | ");
    // Reads at least one duplicate, so a row with an empty list is a fault.
    do {
        row.duplicates.push_back(reader.number(16));
    } while (reader.takes(", "));
    reader.expect("\n");
    reader.expect(SEPARATOR);
    return row;
}

// Every tile number below the tile count and at most once in the report,
// heads ascending, each list ascending after its head.
void checkRows(const Reader& reader, const Report& report) {
    // The reader has reached the end by now, so faults found here give the end of the text as
    // their offset; the tile named in the message tells where to look.
    if (report.tilesWithDuplicates != static_cast<std::int64_t>(report.rows.size())) {
        reader.fail(std::to_string(report.rows.size()) + " rows for " + std::to_string(report.tilesWithDuplicates) +
                    " tiles with duplicates");
    }
    std::vector<bool> seen(static_cast<std::size_t>(report.tileCount), false);
    // Heads and listed tiles share `seen`, so a tile listed under one head can neither have its
    // own row nor stand in another list. The range check must come first, because the number is
    // used as an index.
    const auto see = [&](std::int32_t tile) {
        if (tile >= report.tileCount) {
            reader.fail("tile " + std::to_string(tile) + " in a report of " + std::to_string(report.tileCount) +
                        " tiles");
        }
        if (seen[static_cast<std::size_t>(tile)]) {
            reader.fail("tile " + std::to_string(tile) + " stands in the report twice");
        }
        seen[static_cast<std::size_t>(tile)] = true;
    };
    for (std::size_t r = 0; r < report.rows.size(); ++r) {
        const ReportRow& row = report.rows[r];
        if (r > 0 && row.head <= report.rows[r - 1].head) {
            reader.fail("the row of tile " + std::to_string(row.head) + " after the row of tile " +
                        std::to_string(report.rows[r - 1].head));
        }
        see(row.head);
        // Starting from the head makes the first duplicate exceed it too: head 3 with the list 2,
        // 5 fails at 2.
        std::int32_t previous = row.head;
        for (std::int32_t tile : row.duplicates) {
            if (tile <= previous) {
                reader.fail("the list of tile " + std::to_string(row.head) + " is not ascending after its head at " +
                            std::to_string(tile));
            }
            see(tile);
            previous = tile;
        }
    }
}

}  // namespace

ReportReading readReport(std::string_view text) {
    Reader reader(text);
    Report report;
    try {
        reader.expect(TITLE);
        report.map16Path = reader.line();
        reader.expect(NOTE);
        report.tileCount = readCount(reader, " tiles (0x", "tile count");
        reader.expect(") were found, of which ");
        report.tilesWithDuplicates = readCount(reader, " (0x", "tiles with duplicates");
        // Only a count of exactly 1 takes "has"; 0 takes "have".
        if (!reader.takes(report.tilesWithDuplicates == 1 ? ") has " : ") have ")) {
            reader.fail(report.tilesWithDuplicates == 1 ? "expected \") has \" for 1" : "expected \") have \"");
        }
        reader.expect("one or more duplicates.\n\n");
        reader.expect(COLUMN_HEADER);
        reader.expect(SEPARATOR);
        // A row begins with a line break, so any text left after the last separator, even a single
        // break, must start another full row.
        while (!reader.atEnd()) {
            report.rows.push_back(readRow(reader));
        }
        checkRows(reader, report);
    } catch (const LayoutFault& fault) {
        // Whatever was read before the fault is dropped; the empty optional marks the failure.
        return {std::nullopt, fault.message};
    }
    return {std::move(report), ""};
}

}  // namespace tilesift::oracle
