#pragma once

// What the tool prints on its console and writes in its report, piece by
// piece, with "\n" for a line break. Header-only and free of any test
// framework, so that tests, fuzzers and benchmarks can all compare with it.

#include <cstddef>
#include <string>
#include <string_view>

namespace tilesift::test {

inline const std::string BANNER =
    "tilesift, by Orlam\n"
    "\n"
    " Enter a path to a .bin file (or just drag-'n'-drop one here).\n"
    " (If <filename>G.bin exists, it will also be loaded.)\n"
    "\n";

// The typed word is not echoed when the input is a file, so whatever the
// tool prints next follows on the same line.
inline const std::string PROMPT = " File path: ";

inline const std::string CANNOT_READ =
    "  Error: The file cannot be read.\n"
    "  Make sure the file exists, the file path does not contain spaces,\n"
    "  and its length does not exceed 500 characters.\n"
    "\n";

inline const std::string WRONG_FORMAT =
    "  Error: The file is not in the right format.\n"
    "  Make sure to only use proper Map16 .bin files exported by Lunar Magic.\n"
    "\n";

inline const std::string G_FOUND = "  'G' file found.\n";
inline const std::string G_NOT_FOUND = "  'G' file not found or invalid. 'Acts like' settings will not be read.\n";

inline const std::string READ_AND_SEARCH =
    "  Reading Map16 data...\n"
    "  Searching for duplicates...\n";

inline const std::string NO_DUPLICATES = "  No duplicates were found.\n";
inline const std::string REPORT_CREATED = "  Creating output file...\n  File created.\n";
inline const std::string REPORT_NOT_CREATED =
    "  Creating output file...\n  Error: The output file could not be created.\n";
inline const std::string REPORT_NOT_WRITTEN =
    "  Creating output file...\n  Error: The output file could not be written.\n";

// The closing pause's prompt, as the tool itself prints it; the key that
// ends the pause is followed by a line break.
inline const std::string PAUSE = "Press any key to continue . . . ";

inline const std::string SEPARATOR = "-------------|------------------------ --- -- -";

// `number` in upper-case hexadecimal digits, without a prefix: "1A" for 26.
inline std::string upperHex(std::size_t number) {
    constexpr std::string_view DIGITS = "0123456789ABCDEF";
    std::string hex;
    do {
        hex.insert(hex.begin(), DIGITS[number % 16]);
        number /= 16;
    } while (number != 0);
    return hex;
}

// The head of the report on the file entered as `path`, up to the separator
// under the table's heading; each row follows it as "\n<row>\n<separator>".
// A report is written only when some tile has a duplicate, so that there are
// always at least two tiles.
inline std::string reportHead(std::string_view path, std::size_t tileCount, std::size_t withDuplicates) {
    return "Duplicate tiles found in " + std::string(path) +
           "\n"
           "(Tile numbers are relative - the first tile in the file will always be called 0,\n"
           "no matter what tile number it actually is in Lunar Magic.)\n"
           "\n" +
           std::to_string(tileCount) + " tiles (0x" + upperHex(tileCount) + ") were found, of which " +
           std::to_string(withDuplicates) + " (0x" + upperHex(withDuplicates) + ")" +
           (withDuplicates == 1 ? " has" : " have") +
           " one or more duplicates.\n"
           "\n"
           " Tile number | List of duplicates\n" +
           SEPARATOR;
}

// The same, with the tile numbers as in Lunar Magic from the first tile
// `firstTile` (upper-case hexadecimal, as the header gives it).
inline std::string reportHeadFrom(std::string_view path, std::size_t tileCount, std::size_t withDuplicates,
                                  std::string_view firstTile) {
    const std::string relative = reportHead(path, tileCount, withDuplicates);
    const std::string note =
        "(Tile numbers are relative - the first tile in the file will always be called 0,\n"
        "no matter what tile number it actually is in Lunar Magic.)\n";
    return std::string(relative).replace(
        relative.find(note), note.size(),
        "(Tile numbers are as in Lunar Magic: the first tile in the file is tile " + std::string(firstTile) + ".)\n");
}

inline const std::string PAGE_MAP_CREATED = "  Creating page map...\n  Page map created.\n";
inline const std::string PAGE_MAP_NOT_CREATED = "  Creating page map...\n  Error: The page map could not be created.\n";
inline const std::string PAGE_MAP_NOT_WRITTEN = "  Creating page map...\n  Error: The page map could not be written.\n";

// The whole report on a file of two equal tiles entered as `path`: tile 1
// is listed as the duplicate of tile 0.
inline std::string twoEqualTilesReport(std::string_view path) {
    return reportHead(path, 2, 1) + "\n        0    | 1\n" + SEPARATOR;
}

}  // namespace tilesift::test
