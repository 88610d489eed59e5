#include "run/command_line.h"

#include <cstdint>
#include <limits>

namespace tilesift {

namespace {

constexpr std::string_view FIRST_TILE = "--first-tile";

std::optional<unsigned> hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return std::nullopt;
}

// Takes --first-tile's value: the first invalid one is kept to be named.
void takeFirstTile(CommandLine& commandLine, std::string_view value) {
    const std::optional<TileNumber> number = parseTileNumber(value);
    if (number) {
        commandLine.firstTile = number;
    } else if (commandLine.command != Command::invalidValue) {
        commandLine.command = Command::invalidValue;
        commandLine.invalidValue = value;
    }
}

}  // namespace

std::optional<TileNumber> parseTileNumber(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    } else if (text.starts_with("$")) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const std::optional<unsigned> digit = hexDigitValue(c);
        if (!digit) {
            return std::nullopt;
        }
        // Checked at every digit, so that no number of digits overflows.
        value = value * 16 + *digit;
        if (value > static_cast<std::uint64_t>(std::numeric_limits<TileNumber>::max())) {
            return std::nullopt;
        }
    }
    return static_cast<TileNumber>(value);
}

CommandLine parseCommandLine(std::span<const std::string> arguments) {
    CommandLine commandLine;
    bool options = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool endsRun = commandLine.command != Command::analyse;
        if (!options || argument.size() < 2 || argument[0] != '-') {
            commandLine.paths.push_back(argument);
        } else if (argument == "--") {
            options = false;
        } else if (argument == "--no-pause") {
            commandLine.pause = false;
        } else if (argument == "--page-map") {
            commandLine.pageMap = true;
        } else if (argument == FIRST_TILE) {
            // A missing value is an empty one.
            takeFirstTile(commandLine, i + 1 < arguments.size() ? std::string_view(arguments[++i]) : "");
        } else if (argument.starts_with(FIRST_TILE) && argument[FIRST_TILE.size()] == '=') {
            takeFirstTile(commandLine, std::string_view(argument).substr(FIRST_TILE.size() + 1));
        } else if (argument == "--help" || argument == "-h") {
            commandLine.command = endsRun ? commandLine.command : Command::help;
        } else if (argument == "--version") {
            commandLine.command = endsRun ? commandLine.command : Command::version;
        } else {
            commandLine.command = Command::unknownOption;
            commandLine.unknownOption = argument;
            return commandLine;
        }
    }
    return commandLine;
}

std::string_view usageText() {
    return "Usage: tilesift [--no-pause] [--first-tile NUMBER] [--page-map] [--] [PATH...]\n"
           "\n"
           "Finds the tiles in a Map16 .bin file exported by Lunar Magic that duplicate\n"
           "an earlier tile, and writes the list beside the file, in the .txt file of the\n"
           "same name. If <filename>G.bin exists, tiles must also act alike.\n"
           "\n"
           "With PATHs, each file is analysed in turn; without, the tool asks for a path.\n"
           "A path with spaces may be typed in double quotes.\n"
           "\n"
           "Options:\n"
           "  --no-pause           end without waiting for a key\n"
           "  --first-tile NUMBER  number the tiles as Lunar Magic does, the file's first\n"
           "                       tile being tile NUMBER, in hexadecimal: 200, 0x200 or\n"
           "                       $200 (quoted in a shell: '$200'); also --first-tile=NUMBER\n"
           "  --page-map           also write a page map beside the report: the .html file\n"
           "                       of the same name, which shows the tiles in pages of\n"
           "                       16 x 16 as Lunar Magic does, each group in its colour\n"
           "  --help               show this text and end\n"
           "  --version            show the version and end\n"
           "  --                   take every later argument as a PATH, even one that\n"
           "                       begins with -\n"
           "\n"
           "Exit status: 0 when every PATH ended in a report (and its page map) or in\n"
           "\"No duplicates were found.\" (always 0 without PATHs), 1 when one did not,\n"
           "2 for an unknown option or an invalid value.\n";
}

std::string versionText() {
    return std::string("tilesift ") + TILESIFT_VERSION;
}

}  // namespace tilesift
