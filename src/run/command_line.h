#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tilesift {

// What the command line asks for: tilesift [--no-pause] [--] [PATH...]
enum class Command {
    analyse,        // each of `paths`, or the prompt's when there are none
    help,           // the usage text
    version,        // "tilesift <version>"
    unknownOption,  // `unknownOption` is none of the tool's
};

struct CommandLine {
    Command command = Command::analyse;
    bool pause = true;
    std::vector<std::string> paths;
    std::string unknownOption;
};

// The command line from its arguments after the program's name. Every
// argument that begins with "-" and is more than that is an option, up to
// "--", after which every argument is a path.
CommandLine parseCommandLine(std::span<const std::string> arguments);

// The usage text that --help prints, which also follows an unknown option's
// message.
std::string_view usageText();

// "tilesift <version>", without a line break.
std::string versionText();

}  // namespace tilesift
