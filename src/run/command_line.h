#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map16/tiles.h"

namespace tilesift {

// What the command line asks for:
// tilesift [--no-pause] [--first-tile NUMBER] [--page-map] [--] [PATH...]
enum class Command {
    analyse,        // each of `paths`, or the prompt's when there are none
    help,           // the usage text
    version,        // "tilesift <version>"
    invalidValue,   // `invalidValue` is no value that --first-tile takes
    unknownOption,  // `unknownOption` is none of the tool's
};

struct CommandLine {
    Command command = Command::analyse;
    bool pause = true;
    std::optional<TileNumber> firstTile;  // the editor's number of each file's first tile, when given
    bool pageMap = false;
    std::vector<std::string> paths;
    std::string unknownOption;
    std::string invalidValue;
};

// The command line from its arguments after the program's name. Every
// argument that begins with "-" and is more than that is an option, up to
// "--", after which every argument is a path. --first-tile takes its value
// from the argument after it, whatever that is, or after "=" in its own
// argument; the last one given counts. An unknown option wins over an
// invalid value, which wins over --help and --version.
CommandLine parseCommandLine(std::span<const std::string> arguments);

// The tile number that `text` writes in hexadecimal as SMW hackers write
// it: hex digits in either case, leading zeros allowed, after an optional
// "0x", "0X" or "$"; nullopt for anything else, and above 0x7FFFFFFF.
std::optional<TileNumber> parseTileNumber(std::string_view text);

// The usage text that --help prints, which also follows an unknown
// option's or an invalid value's message.
std::string_view usageText();

// "tilesift <version>", without a line break.
std::string versionText();

}  // namespace tilesift
