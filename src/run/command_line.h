#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dumps/read_dumps.h"
#include "map16/tiles.h"

namespace tilesift {

// What the command line asks for:
// tilesift [--no-pause] [--first-tile NUMBER] [--page-map]
//          [--vram FILE --cgram FILE [--backdrop COLOUR]] [--] [PATH...]
enum class Command {
    analyse,               // each of `paths`, or the prompt's when there are none
    help,                  // the usage text
    version,               // "tilesift <version>"
    invalidValue,          // `invalidValue` is no value that --first-tile takes
    unknownOption,         // `unknownOption` is none of the tool's
    videoMemoryAlone,      // --vram without --cgram
    coloursAlone,          // --cgram without --vram
    backdropWithoutDumps,  // --backdrop without both dumps
    invalidBackdrop,       // `invalidBackdrop` is no colour that --backdrop takes
};

struct CommandLine {
    Command command = Command::analyse;
    bool pause = true;
    std::optional<TileNumber> firstTile;  // the editor's number of each file's first tile, when given
    bool pageMap = false;
    std::vector<std::string> paths;
    std::string unknownOption;
    std::string invalidValue;
    // The dumps' paths as given, the last of each option's values, and the
    // backdrop as 0xRRGGBB.
    std::optional<std::string> videoMemory;
    std::optional<std::string> colours;
    std::optional<std::uint32_t> backdrop;
    std::string invalidBackdrop;
};

// The command line from its arguments after the program's name. Every
// argument that begins with "-" and is more than that is an option, up to
// "--", after which every argument is a path. --first-tile, --vram, --cgram
// and --backdrop take their value from the argument after them, whatever
// that is, or after "=" in their own argument; the last one given counts.
// --vram and --cgram turn the page map on. An unknown option wins over the
// dump options' shape (--vram and --cgram each without the other, then
// --backdrop without them, then a colour it does not take), which wins over
// an invalid --first-tile, which wins over --help and --version. The first
// invalid value of an option is the one named.
CommandLine parseCommandLine(std::span<const std::string> arguments);

// The tile number that `text` writes in hexadecimal as SMW hackers write
// it: hex digits in either case, leading zeros allowed, after an optional
// "0x", "0X" or "$"; nullopt for anything else, and above 0x7FFFFFFF.
std::optional<TileNumber> parseTileNumber(std::string_view text);

// The colour that `text` writes, as 0xRRGGBB: "#RRGGBB", or a BGR555 value
// in hex digits after "$", "0x" or "0X" (leading zeros allowed, as in a tile
// number), at most 7FFF (bits 0-4 red, 5-9 green, 10-14 blue, each widened
// to 8 bits); hex digits in either case; nullopt for anything else.
std::optional<std::uint32_t> parseBackdrop(std::string_view text);

// The message that refuses `commandLine` (unknownOption, invalidValue and
// the dump options' shape), without a line break; empty when its command is
// analyse, help or version.
std::string refusalText(const CommandLine& commandLine);

// The message that refuses the dump `refused`, named by its path in
// `commandLine` as given, without a line break; an empty path shows as ''.
std::string dumpRefusalText(Dump refused, const CommandLine& commandLine);

// The usage text that --help prints, which also follows each refusal's
// message.
std::string_view usageText();

// "tilesift <version>", without a line break.
std::string versionText();

}  // namespace tilesift
