#include "report/report_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "search/search_summary.h"

namespace tilesift {

namespace {

constexpr std::string_view SEPARATOR = "-------------|------------------------ --- -- -";

// Text is gathered in blocks of this size before it goes to the file.
constexpr std::size_t BLOCK_SIZE = 1 << 16;

// Room beyond a full block for what is appended between two checks of
// whether the block is full: at most a row's start, its first tile number
// and its end, 76 characters.
constexpr std::size_t PIECE_ROOM = 128;

// Writes `number` at `out` in upper-case hexadecimal, without prefix or
// leading zeros, and returns where it ends; `number` is not negative.
char* writeHex(char* out, TileNumber number) {
    auto value = static_cast<std::uint32_t>(number);
    const int digits = std::max(1, (static_cast<int>(std::bit_width(value)) + 3) / 4);
    char* const end = out + digits;
    char* digit = end;
    do {
        *--digit = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return end;
}

// The report's rows, gathered into one reused block that goes to the stream
// whenever it is full, so that a report of any size takes only a block of
// memory. Written into directly rather than appended to a std::string,
// which checks its room at every piece (bench/README.md, "What was done").
// Left uninitialised, so that a small report touches no more of it than it
// fills.
struct TextBlock {
    std::ostream& report;
    std::unique_ptr<char[]> chars = std::make_unique_for_overwrite<char[]>(BLOCK_SIZE + PIECE_ROOM);
    char* end = chars.get();  // where the next character goes
};

void append(TextBlock& block, std::string_view text) {
    std::memcpy(block.end, text.data(), text.size());
    block.end += text.size();
}

void appendHex(TextBlock& block, TileNumber number) {
    block.end = writeHex(block.end, number);
}

// Hands the block to the stream once it is full.
void flushFullBlock(TextBlock& block) {
    const auto size = static_cast<std::size_t>(block.end - block.chars.get());
    if (size >= BLOCK_SIZE) {
        block.report.write(block.chars.get(), static_cast<std::streamsize>(size));
        block.end = block.chars.get();
    }
}

void appendHex(std::string& text, TileNumber number) {
    std::array<char, 8> digits{};
    text.append(digits.data(), writeHex(digits.data(), number));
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

std::string headerOf(std::string_view map16Path, const DuplicateSearch& search, std::optional<TileNumber> firstTile) {
    std::string text = "Duplicate tiles found in ";
    text += map16Path;
    if (firstTile) {
        text += "\n(Tile numbers are as in Lunar Magic: the first tile in the file is tile ";
        appendHex(text, *firstTile);
        text += ".)\n\n";
    } else {
        text +=
            "\n(Tile numbers are relative - the first tile in the file will always be called 0,\n"
            "no matter what tile number it actually is in Lunar Magic.)\n\n";
    }
    text += summaryLine(search);
    text += "\n\n Tile number | List of duplicates\n";
    text += SEPARATOR;
    return text;
}

// The row of `tile`, tiles numbered from `firstTile`: the fill goes with
// the number as printed.
void appendRow(TextBlock& block, TileNumber tile, std::span<const TileNumber> duplicates, TileNumber firstTile) {
    append(block, "\n        ");
    appendHex(block, firstTile + tile);
    append(block, fillSpaces(firstTile + tile));
    append(block, " | ");
    appendHex(block, firstTile + duplicates.front());
    for (const TileNumber duplicate : duplicates.subspan(1)) {
        append(block, ", ");
        appendHex(block, firstTile + duplicate);
        flushFullBlock(block);
    }
    append(block, "\n");
    append(block, SEPARATOR);
}

}  // namespace

void writeReportText(std::ostream& report, std::string_view map16Path, const DuplicateSearch& search,
                     std::optional<TileNumber> firstTile) {
    // Tile numbers stay within TileNumber: the file was refused otherwise.
    const TileNumber first = firstTile.value_or(0);
    const std::string header = headerOf(map16Path, search, firstTile);
    report.write(header.data(), static_cast<std::streamsize>(header.size()));
    TextBlock block{report};
    for (TileNumber tile = 0; tile < search.lists.tileCount && report; ++tile) {
        const std::span<const TileNumber> duplicates = duplicatesOf(search.lists, tile);
        if (!duplicates.empty()) {
            appendRow(block, tile, duplicates, first);
            flushFullBlock(block);
        }
    }
    report.write(block.chars.get(), static_cast<std::streamsize>(block.end - block.chars.get()));
}

}  // namespace tilesift
