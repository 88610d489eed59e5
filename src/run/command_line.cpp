#include "run/command_line.h"

namespace tilesift {

CommandLine parseCommandLine(std::span<const std::string> arguments) {
    CommandLine commandLine;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (!options || argument.size() < 2 || argument[0] != '-') {
            commandLine.paths.push_back(argument);
        } else if (argument == "--") {
            options = false;
        } else if (argument == "--no-pause") {
            commandLine.pause = false;
        } else if (argument == "--help" || argument == "-h") {
            commandLine.command = commandLine.command == Command::analyse ? Command::help : commandLine.command;
        } else if (argument == "--version") {
            commandLine.command = commandLine.command == Command::analyse ? Command::version : commandLine.command;
        } else {
            commandLine.command = Command::unknownOption;
            commandLine.unknownOption = argument;
            return commandLine;
        }
    }
    return commandLine;
}

std::string_view usageText() {
    return "Usage: tilesift [--no-pause] [--] [PATH...]\n"
           "\n"
           "Finds the tiles in a Map16 .bin file exported by Lunar Magic that duplicate\n"
           "an earlier tile, and writes the list beside the file, in the .txt file of the\n"
           "same name. If <filename>G.bin exists, tiles must also act alike.\n"
           "\n"
           "With PATHs, each file is analysed in turn; without, the tool asks for a path.\n"
           "A path with spaces may be typed in double quotes.\n"
           "\n"
           "Options:\n"
           "  --no-pause  end without waiting for a key\n"
           "  --help      show this text and end\n"
           "  --version   show the version and end\n"
           "  --          take every later argument as a PATH, even one that begins with -\n"
           "\n"
           "Exit status: 0 when every PATH ended in a report or in \"No duplicates were\n"
           "found.\" (always 0 without PATHs), 1 when one did not, 2 for an unknown option.\n";
}

std::string versionText() {
    return std::string("tilesift ") + TILESIFT_VERSION;
}

}  // namespace tilesift
