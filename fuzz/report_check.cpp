/*
 * Parses a finished duplicate report from its first byte to its last and compares it with the
 * search result it should show. One cursor moves forward over the text, and the first departure
 * from the expected wording ends the check through fail. The header and its counts are read first,
 * then the rows are collected into a list. Once the whole text has parsed, the counts, the order
 * of the tile numbers and finally the contents of the rows are held against the search, so a fault
 * in the layout is reported ahead of a wrong result.
 */
#include "report_check.h"

#include <string>
#include <vector>

#include "fail.h"

namespace tilesift::fuzz {

namespace {

constexpr std::string_view COLUMN_HEADER = " Tile number | List of duplicates\n";
constexpr std::string_view SEPARATOR = "-------------|------------------------ --- -- -";
// Index 13, counting from 0; the bar in SEPARATOR stands at the same index.
constexpr std::size_t BAR_COLUMN = COLUMN_HEADER.find('|');

struct Row {
    TileNumber head = 0;
    std::vector<TileNumber> duplicates;
};

// Walks through the text, failing with the place and what was expected
// wherever the text is not as the tool writes it.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    [[noreturn]] void fail(std::string_view what) const {
        const std::size_t from = at_ < 40 ? 0 : at_ - 40;
        // Shows up to 40 characters on each side of the cursor. The call names its namespace
        // because this member hides the free function.
        fuzz::fail(std::string(what) + " at offset " + std::to_string(at_) + ", after \"" +
                   std::string(text_.substr(from, at_ - from)) + "\", before \"" +
                   std::string(text_.substr(at_, 40)) + "\"");
    }

    bool atEnd() const { return at_ == text_.size(); }

    // Characters since the start of the line.
    std::size_t column() const {
        const std::size_t lineBreak = text_.substr(0, at_).rfind('\n');
        return lineBreak == std::string_view::npos ? at_ : at_ - lineBreak - 1;
    }

    // The cursor moves only after a full match, so at_ never passes the end of the text and substr
    // cannot throw. Near the end substr gives a shorter piece, which does not equal a longer
    // literal.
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

    // A number without leading zeros, in base 10 or upper-case base 16;
    // how many digits it had into `digits`.
    std::int64_t number(int base, std::size_t* digits = nullptr) {
        std::int64_t value = 0;
        std::size_t count = 0;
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
            // A lone 0 is a number, but no digit may follow it: 0 passes and 0A fails.
            if (count == 1 && value == 0) {
                fail("leading zero");
            }
            // Ten digits give at most 16^10 - 1, which is below 2^40, so value cannot overflow.
            if (++count > 10) {
                fail("number too long");
            }
            value = value * base + digit;
            ++at_;
        }
        if (count == 0) {
            fail(base == 10 ? "expected a decimal number" : "expected an upper-case hexadecimal number");
        }
        if (digits != nullptr) {
            *digits = count;
        }
        return value;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// A count in decimal, then `between` and the same count in hexadecimal.
std::int64_t readCount(Reader& reader, std::string_view between, std::string_view what) {
    // For 26 tiles the text reads 26 tiles (0x1A. The 0x belongs to the text in between, since
    // number takes digits alone.
    const std::int64_t decimal = reader.number(10);
    reader.expect(between);
    const std::int64_t hex = reader.number(16);
    if (decimal != hex) {
        reader.fail(std::string(what) + ": " + std::to_string(decimal) + " in decimal but " + std::to_string(hex) +
                    " in hexadecimal");
    }
    return decimal;
}

// The rows as the text shows them; checks the layout of each.
std::vector<Row> readRows(Reader& reader) {
    std::vector<Row> rows;
    while (!reader.atEnd()) {
        Row row;
        // A separator ends without a line break, so each row begins with one, and the text may end
        // right after any separator.
        reader.expect("\n        ");
        std::size_t digits = 0;
        row.head = static_cast<TileNumber>(reader.number(16, &digits));
        // Short heads are padded on the right to four characters: 1F is followed by two spaces.
        // The comparison keeps the unsigned subtraction from wrapping at five digits or more.
        reader.expect(std::string(digits < 4 ? 4 - digits : 0, ' '));
        // Eight spaces and four characters put the cursor in column 12; the space still to be read
        // takes that column and the bar column 13. A fifth digit pushes the bar to the right, so
        // heads from 0x10000 on are exempt.
        if (row.head < 0x10000 && reader.column() + 1 != BAR_COLUMN) {
            reader.fail("the bar of tile " + std::to_string(row.head) + " stands in column " +
                        std::to_string(reader.column() + 1) + ", the header's in column " + std::to_string(BAR_COLUMN));
        }
        reader.expect(" | ");
        // The list must hold at least one number; an empty one fails in number.
        do {
            row.duplicates.push_back(static_cast<TileNumber>(reader.number(16)));
        } while (reader.takes(", "));
        reader.expect("\n");
        reader.expect(SEPARATOR);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string listText(const std::vector<TileNumber>& list) {
    std::string text;
    for (TileNumber n : list) {
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    }
    return text;
}

// Every tile number at most once in the whole report, heads ascending, each
// list ascending after its head.
void checkOrder(const std::vector<Row>& rows, TileNumber tileCount) {
    std::vector<bool> seen(static_cast<std::size_t>(tileCount));
    const auto see = [&](TileNumber n) {
        if (n < 0 || n >= tileCount) {
            fail("tile " + std::to_string(n) + " in a report of " + std::to_string(tileCount) + " tiles");
        }
        // The ascending test below already rules out repeats within a row, so this catches a tile
        // shared by two rows, such as 5 in the list of tile 3 and again as a head.
        if (seen[static_cast<std::size_t>(n)]) {
            fail("tile " + std::to_string(n) + " stands in the report twice");
        }
        seen[static_cast<std::size_t>(n)] = true;
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (r > 0 && row.head <= rows[r - 1].head) {
            fail("row of tile " + std::to_string(row.head) + " after the row of tile " +
                 std::to_string(rows[r - 1].head));
        }
        see(row.head);
        // Starting from the head makes the first entry of the list exceed it too.
        TileNumber previous = row.head;
        for (TileNumber n : row.duplicates) {
            if (n <= previous) {
                fail("list of tile " + std::to_string(row.head) + " not ascending after the head: " +
                     listText(row.duplicates));
            }
            see(n);
            previous = n;
        }
    }
}

}  // namespace

void checkReport(std::string_view text, std::string_view path, const DuplicateSearch& search) {
    Reader reader(text);
    reader.expect("Duplicate tiles found in ");
    reader.expect(path);
    reader.expect(
        "\n(Tile numbers are relative - the first tile in the file will always be called 0,\n"
        "no matter what tile number it actually is in Lunar Magic.)\n\n");
    const std::int64_t tileCount = readCount(reader, " tiles (0x", "tile count");
    reader.expect(") were found, of which ");
    const std::int64_t withDuplicates = readCount(reader, " (0x", "tiles with duplicates");
    // Only a count of 1 takes the singular; 0 takes the plural.
    if (!reader.takes(withDuplicates == 1 ? ") has " : ") have ")) {
        reader.fail(withDuplicates == 1 ? "expected \"has\" for 1" : "expected \"have\"");
    }
    reader.expect("one or more duplicates.\n\n");
    reader.expect(COLUMN_HEADER);
    reader.expect(SEPARATOR);
    const std::vector<Row> rows = readRows(reader);

    if (tileCount != search.lists.tileCount) {
        fail("the report counts " + std::to_string(tileCount) + " tiles, the search " +
             std::to_string(search.lists.tileCount));
    }
    if (withDuplicates != search.tilesWithDuplicates || withDuplicates != static_cast<std::int64_t>(rows.size())) {
        fail("the report counts " + std::to_string(withDuplicates) + " tiles with duplicates and has " +
             std::to_string(rows.size()) + " rows; the search found " + std::to_string(search.tilesWithDuplicates));
    }
    checkOrder(rows, search.lists.tileCount);
    std::size_t r = 0;
    // Heads ascend in the report just as t does here, so one index r keeps pace with the search. A
    // tile for which the search gives an empty list must have no row and leaves r where it is.
    for (TileNumber t = 0; t < search.lists.tileCount; ++t) {
        const std::span<const TileNumber> found = duplicatesOf(search.lists, t);
        if (found.empty()) {
            continue;
        }
        const std::vector<TileNumber> list(found.begin(), found.end());
        // The size is tested first, so rows[r] is not read past the last row.
        if (r == rows.size() || rows[r].head != t || rows[r].duplicates != list) {
            fail("the search found tile " + std::to_string(t) + " with " + listText(list) + "; the report's row " +
                 std::to_string(r) + " is " +
                 (r == rows.size() ? "missing"
                                   : "tile " + std::to_string(rows[r].head) + " with " + listText(rows[r].duplicates)));
        }
        ++r;
    }
    // Rows still unmatched here come after the last group the search found.
    if (r != rows.size()) {
        fail("the report has a row for tile " + std::to_string(rows[r].head) + ", which heads no group");
    }
}

}  // namespace tilesift::fuzz
