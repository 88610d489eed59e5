#include "report/report_text.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tilesift {

namespace {

constexpr std::string_view SEPARATOR = "-------------|------------------------ --- -- -";

// Text is gathered in blocks of about this size before it goes to the file.
constexpr std::size_t BLOCK_SIZE = 1 << 16;

// Appends `number` in upper-case hexadecimal, without prefix or leading zeros.
void appendHex(std::string& text, TileNumber number) {
    auto value = static_cast<std::uint32_t>(number);
    std::array<char, 8> digits{};
    std::size_t first = digits.size();
    do {
        digits[--first] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    text.append(digits.data() + first, digits.size() - first);
}

void appendDecimal(std::string& text, TileNumber value) {
    std::array<char, 16> digits{};
    char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text.append(digits.data(), end);
}

// Spaces that make a tile number and its fill four characters wide.
std::string_view fillSpaces(TileNumber tile) {
    if (tile < 0x10) {
        return "   ";
    }
    if (tile < 0x100) {
        return "  ";
    }
    if (tile < 0x1000) {
        return " ";
    }
    return "";
}

void appendHeader(std::string& text, std::string_view map16Path, const DuplicateSearch& search) {
    const TileNumber tileCount = search.lists.tileCount;
    const TileNumber withDuplicates = search.tilesWithDuplicates;
    text += "Duplicate tiles found in ";
    text += map16Path;
    text +=
        "\n(Tile numbers are relative - the first tile in the file will always be called 0,\n"
        "no matter what tile number it actually is in Lunar Magic.)\n\n";
    appendDecimal(text, tileCount);
    text += " tiles (0x";
    appendHex(text, tileCount);
    text += ") were found, of which ";
    appendDecimal(text, withDuplicates);
    text += " (0x";
    appendHex(text, withDuplicates);
    text += withDuplicates == 1 ? ") has" : ") have";
    text += " one or more duplicates.\n\n Tile number | List of duplicates\n";
    text += SEPARATOR;
}

// Hands the text gathered so far to the stream once it fills a block, so
// that a report of any size takes only a block of memory.
void flushFullBlock(std::ostream& report, std::string& text) {
    if (text.size() >= BLOCK_SIZE) {
        report.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    }
}

void appendRow(std::ostream& report, std::string& text, TileNumber tile, std::span<const TileNumber> duplicates) {
    text += "\n        ";
    appendHex(text, tile);
    text += fillSpaces(tile);
    text += " | ";
    for (std::size_t i = 0; i < duplicates.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        appendHex(text, duplicates[i]);
        flushFullBlock(report, text);
    }
    text += '\n';
    text += SEPARATOR;
}

}  // namespace

void writeReportText(std::ostream& report, std::string_view map16Path, const DuplicateSearch& search) {
    std::string text;
    text.reserve(BLOCK_SIZE + 64);
    appendHeader(text, map16Path, search);
    for (TileNumber tile = 0; tile < search.lists.tileCount && report; ++tile) {
        const std::span<const TileNumber> duplicates = duplicatesOf(search.lists, tile);
        if (!duplicates.empty()) {
            appendRow(report, text, tile, duplicates);
            flushFullBlock(report, text);
        }
    }
    report.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace tilesift
