#pragma once

// What the tool prints on its console, piece by piece, with "\n" for a
// line break.

#include <string>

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
inline const std::string REPORT_NOT_CREATED = "  Creating output file...\n  Error: The output file could not be created.\n";
inline const std::string REPORT_NOT_WRITTEN = "  Creating output file...\n  Error: The output file could not be written.\n";

inline const std::string SEPARATOR = "-------------|------------------------ --- -- -";

}  // namespace tilesift::test
