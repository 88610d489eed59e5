#include "report/report.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "common/characters.h"
#include "common/console.h"
#include "common/file_path.h"
#include "common/replace_tail.h"
#include "map16/map16.h"

namespace tilesift {

namespace {

constexpr std::string_view SEPARATOR = "-------------|------------------------ --- -- -";

// Text is gathered in blocks of about this size before it goes to the file.
constexpr std::size_t BLOCK_SIZE = 1 << 16;

// Appends `value` in upper-case hexadecimal, without prefix or leading zeros.
void appendHex(std::string& text, TileNumber number) {
    auto value = static_cast<std::uint32_t>(number);
    std::array<char, 8> digits;
    std::size_t first = digits.size();
    do {
        digits[--first] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    text.append(digits.data() + first, digits.size() - first);
}

void appendDecimal(std::string& text, std::int64_t value) {
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text.append(digits.data(), end);
}

// Spaces that make a tile number and its fill four characters wide.
std::string_view fillSpaces(TileNumber tile) {
    if (tile < 0x10) return "   ";
    if (tile < 0x100) return "  ";
    if (tile < 0x1000) return " ";
    return "";
}

bool namesInputFile(std::string_view candidate, std::string_view path) {
    const std::optional<std::string> companion = companionPath(path);
    return sameFile(candidate, path) || (companion && sameFile(candidate, *companion));
}

void writeHeader(std::string& text, std::string_view path, const DuplicateSearch& search) {
    const TileNumber tileCount = search.lists.tileCount;
    const TileNumber withDuplicates = search.tilesWithDuplicates;
    text += "Duplicate tiles found in ";
    text += path;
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

void writeRow(std::ostream& report, std::string& text, TileNumber tile, std::span<const TileNumber> duplicates) {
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

// The report file being written, and the size of the report it replaces.
struct ReportFile {
    std::ofstream stream;
    std::uintmax_t replacedSize = 0;
};

// Opens the report for writing. An existing report is written over in
// place and cut to length when it is closed, instead of being emptied
// first: emptying a file can cost more than writing the report (ext4 frees
// its blocks, then writes the new text out to disk as soon as it is closed).
ReportFile openReport(const std::filesystem::path& name) {
    ReportFile report;
    std::error_code error;
    if (std::filesystem::is_regular_file(name, error)) {
        report.replacedSize = std::filesystem::file_size(name, error);
        report.stream.open(name, std::ios::in | std::ios::out);
    }
    if (!report.stream.is_open()) {
        report.replacedSize = 0;
        report.stream.open(name, std::ios::out | std::ios::trunc);
    }
    return report;
}

// Closes the report and cuts off what the replaced report had beyond it;
// false when a write failed.
bool closeReport(ReportFile& report, const std::filesystem::path& name) {
    report.stream.flush();  // so that the position counts the bytes in the file
    const std::streamoff written = report.stream.tellp();
    report.stream.close();
    if (!report.stream || written < 0) {
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(written);
    std::error_code error;
    if (size < report.replacedSize) {
        std::filesystem::resize_file(name, size, error);
    }
    return !error;
}

}  // namespace

std::string reportPath(std::string_view path) {
    std::string derived = characterCount(path) < 3 ? std::string(path) + ".txt" : replaceTail(path, 3, "txt");
    if (!namesInputFile(derived, path)) {
        return derived;
    }
    std::string appended = std::string(path) + ".txt";
    return namesInputFile(appended, path) ? std::string() : appended;
}

void writeReportText(std::ostream& report, std::string_view path, const DuplicateSearch& search) {
    std::string text;
    text.reserve(BLOCK_SIZE + 64);
    writeHeader(text, path, search);
    for (TileNumber tile = 0; tile < search.lists.tileCount && report; ++tile) {
        const std::span<const TileNumber> duplicates = duplicatesOf(search.lists, tile);
        if (!duplicates.empty()) {
            writeRow(report, text, tile, duplicates);
            flushFullBlock(report, text);
        }
    }
    report.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeReport(std::ostream& console, std::string_view path, const DuplicateSearch& search) {
    const std::string name = reportPath(path);
    consoleLine(console, "  Creating output file...");
    ReportFile report;
    if (!name.empty()) {
        report = openReport(filePath(name));
    }
    if (!report.stream.is_open()) {
        consoleLine(console, "  Error: The output file could not be created.");
        return;
    }
    writeReportText(report.stream, path, search);
    if (!closeReport(report, filePath(name))) {
        std::error_code ignored;
        std::filesystem::remove(filePath(name), ignored);
        consoleLine(console, "  Error: The output file could not be written.");
        return;
    }
    consoleLine(console, "  File created.");
}

}  // namespace tilesift
