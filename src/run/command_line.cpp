/*
 * Turns the arguments into a CommandLine and supplies the texts printed about it. parseCommandLine
 * reads the arguments once, from left to right, storing values straight into the CommandLine and
 * noting in Findings what can only be judged at the end. commandOf then picks the one command that
 * wins. An unknown option skips that step and returns at once. The refusal texts read the fields
 * that parsing filled in, so they need the same CommandLine that was refused.
 */
#include "run/command_line.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "dumps/colours.h"

namespace tilesift {

namespace {

// The BGR555 values a colour may have: 15 bits.
constexpr std::uint32_t LARGEST_BGR555 = 0x7FFF;

// Letters count on from 10, so 'c' gives 2 + 10 = 12. A character outside the three ranges, such
// as a space, a sign or the 'x' of a prefix, gives nullopt and so makes the whole number invalid.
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

// The number that `text` writes in hex digits, of either case, and nothing
// else; nullopt when it is empty or above `largest`, which is checked at
// every digit, so that no number of digits overflows.
std::optional<std::uint64_t> hexNumber(std::string_view text, std::uint64_t largest) {
    // Without this check an empty text would pass the loop untouched and count as 0, so a bare "$"
    // or "0x" would be a number.
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const std::optional<unsigned> digit = hexDigitValue(c);
        if (!digit) {
            return std::nullopt;
        }
        // `value` is at most `largest` before this step, so the step cannot overflow as long as
        // `largest` * 16 + 15 fits in 64 bits. With `largest` 0x7FFF, "8000" goes 8, 0x80, 0x800,
        // 0x8000 and is refused at the fourth digit. Leading zeros keep the value at 0, so they
        // may be of any number.
        value = value * 16 + *digit;
        if (value > largest) {
            return std::nullopt;
        }
    }
    return value;
}

// How many characters of `text` are its "0x", "0X" or "$" before hex digits.
std::size_t hexPrefixLength(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        return 2;
    }
    return text.starts_with("$") ? 1 : 0;
}

// The options that take a value.
enum class Valued { firstTile, videoMemory, colours, backdrop };

// `value` is a view into the argument it was cut from, so it must not outlive the arguments. An
// empty view differs from nullopt: "--vram=" has an empty value and leaves the next argument
// alone, while "--vram" takes it.
struct ValuedOption {
    Valued option;
    std::optional<std::string_view> value;  // after "=" in its own argument; else the next argument
};

// The option that takes a value which `argument` names, alone or with "="
// and the value; nullopt when it names none.
std::optional<ValuedOption> valuedOption(std::string_view argument) {
    constexpr std::pair<std::string_view, Valued> NAMES[] = {{"--first-tile", Valued::firstTile},
                                                             {"--vram", Valued::videoMemory},
                                                             {"--cgram", Valued::colours},
                                                             {"--backdrop", Valued::backdrop}};
    for (const auto& [name, option] : NAMES) {
        if (argument == name) {
            return ValuedOption{option, std::nullopt};
        }
        // The character after the name must be "=", so "--vramx" is not taken for --vram and ends
        // up as an unknown option. The size check comes before the index that relies on it.
        if (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=') {
            return ValuedOption{option, argument.substr(name.size() + 1)};
        }
    }
    return std::nullopt;
}

// What was found on the way through the arguments, which decides the
// command once they are all read.
struct Findings {
    std::optional<Command> helpOrVersion;  // the first of them
    bool invalidFirstTile = false;
    bool backdropGiven = false;
    bool invalidBackdrop = false;
};

// Takes --first-tile's value: the first invalid one is kept to be named.
void takeFirstTile(CommandLine& commandLine, std::string_view value, bool& invalid) {
    const std::optional<TileNumber> number = parseTileNumber(value);
    // An earlier failure is not undone by a later valid value: "--first-tile=xyz --first-tile=200"
    // stores 0x200, but the flag stays set and the command becomes invalidValue.
    if (number) {
        commandLine.firstTile = number;
    } else if (!invalid) {
        // The flag, rather than an empty `invalidValue`, marks the first failure, because the
        // invalid value may itself be empty.
        invalid = true;
        commandLine.invalidValue = value;
    }
}

// Takes --backdrop's value, likewise.
void takeBackdrop(CommandLine& commandLine, std::string_view value, bool& invalid) {
    const std::optional<std::uint32_t> colour = parseBackdrop(value);
    if (colour) {
        commandLine.backdrop = colour;
    } else if (!invalid) {
        invalid = true;
        commandLine.invalidBackdrop = value;
    }
}

// Takes `value` for `option`.
void take(CommandLine& commandLine, Findings& found, Valued option, std::string_view value) {
    switch (option) {
        case Valued::firstTile:
            takeFirstTile(commandLine, value, found.invalidFirstTile);
            return;
        case Valued::videoMemory:
            // Stored even when empty, so that commandOf counts the option as given. A repeated
            // option replaces the earlier path.
            commandLine.videoMemory = std::string(value);
            commandLine.pageMap = true;
            return;
        case Valued::colours:
            commandLine.colours = std::string(value);
            commandLine.pageMap = true;
            return;
        case Valued::backdrop:
            // Set for invalid values too, so that --backdrop without the dumps is refused for the
            // missing dumps before its value is looked at.
            found.backdropGiven = true;
            takeBackdrop(commandLine, value, found.invalidBackdrop);
            return;
    }
}

// The command, by the order in which refusals win.
Command commandOf(const CommandLine& commandLine, const Findings& found) {
    // Being given is what counts here, not being non-empty: "--vram=" with no --cgram is still
    // videoMemoryAlone.
    const bool videoMemory = commandLine.videoMemory.has_value();
    const bool colours = commandLine.colours.has_value();
    if (videoMemory && !colours) {
        return Command::videoMemoryAlone;
    }
    if (colours && !videoMemory) {
        return Command::coloursAlone;
    }
    // The two checks above leave either both dumps or neither, so testing one of them is enough.
    if (found.backdropGiven && !videoMemory) {
        return Command::backdropWithoutDumps;
    }
    if (found.invalidBackdrop) {
        return Command::invalidBackdrop;
    }
    if (found.invalidFirstTile) {
        return Command::invalidValue;
    }
    // Help or version is reached only when nothing was refused: "--help --vram=a" ends as
    // videoMemoryAlone.
    return found.helpOrVersion.value_or(Command::analyse);
}

// `path` as a refusal names it: as given, or '' when it is empty.
std::string shownPath(std::string_view path) {
    // Without the quotes, a message about an empty path would show nothing where the path belongs.
    return path.empty() ? std::string("''") : std::string(path);
}

}  // namespace

std::optional<TileNumber> parseTileNumber(std::string_view text) {
    // Only one prefix is removed: "$200" leaves "200", which gives 0x200 or 512, while "$0x200"
    // fails at its "x".
    const std::optional<std::uint64_t> number =
        hexNumber(text.substr(hexPrefixLength(text)), std::numeric_limits<TileNumber>::max());
    if (!number) {
        return std::nullopt;
    }
    // The limit passed to hexNumber makes this narrowing lossless.
    return static_cast<TileNumber>(*number);
}

std::optional<std::uint32_t> parseBackdrop(std::string_view text) {
    constexpr std::size_t RGB_DIGITS = 6;
    if (text.starts_with("#")) {
        text.remove_prefix(1);
        // hexNumber accepts any number of digits, so the length has to be checked here: "#FFF" is
        // refused rather than read as 0x000FFF.
        if (text.size() != RGB_DIGITS) {
            return std::nullopt;
        }
        const std::optional<std::uint64_t> rgb = hexNumber(text, 0xFFFFFF);
        if (!rgb) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(*rgb);
    }
    // Any number of digits, leading zeros allowed, as a tile number's.
    const std::size_t prefix = hexPrefixLength(text);
    // A prefix is required here, unlike for a tile number: "7FFF" alone is refused, "$7FFF" is
    // taken.
    if (prefix == 0) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> bgr555 = hexNumber(text.substr(prefix), LARGEST_BGR555);
    if (!bgr555) {
        return std::nullopt;
    }
    // The value is at most 0x7FFF, so it fits in 16 bits.
    return rgbOfBgr555(static_cast<std::uint16_t>(*bgr555));
}

CommandLine parseCommandLine(std::span<const std::string> arguments) {
    CommandLine commandLine;
    Findings found;
    bool options = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // After "--" everything is a path, even a second "--". The size check lets an empty
        // argument and a lone "-" through as paths, and keeps the index that follows within the
        // text.
        if (!options || argument.size() < 2 || argument[0] != '-') {
            commandLine.paths.push_back(argument);
        } else if (argument == "--") {
            options = false;
        } else if (argument == "--no-pause") {
            commandLine.pause = false;
        } else if (argument == "--page-map") {
            commandLine.pageMap = true;
        } else if (const std::optional<ValuedOption> valued = valuedOption(argument)) {
            // A missing value is an empty one.
            const std::string_view value = valued->value              ? *valued->value
                                           : i + 1 < arguments.size() ? std::string_view(arguments[++i])
                                                                      : std::string_view();
            // A value taken from the next argument has already moved `i` past it, so it is not
            // read as an option: in "--first-tile --help", "--help" is the value, an invalid one.
            // An empty value is invalid for --first-tile and --backdrop, but is stored as a path
            // for the dumps.
            take(commandLine, found, valued->option, value);
        } else if (argument == "--help" || argument == "-h") {
            // Keeps what is already there, so "--version --help" stays version.
            found.helpOrVersion = found.helpOrVersion.value_or(Command::help);
        } else if (argument == "--version") {
            found.helpOrVersion = found.helpOrVersion.value_or(Command::version);
        } else {
            // Returning here leaves the later arguments unread and skips commandOf, which is how
            // an unknown option wins over every other refusal.
            commandLine.command = Command::unknownOption;
            commandLine.unknownOption = argument;
            return commandLine;
        }
    }
    // Has to wait for the last argument, since --cgram may come long after --vram.
    commandLine.command = commandOf(commandLine, found);
    return commandLine;
}

std::string refusalText(const CommandLine& commandLine) {
    // The stored value is put in as typed, and may be empty.
    switch (commandLine.command) {
        case Command::analyse:
        case Command::help:
        case Command::version:
            return "";
        case Command::unknownOption:
            return "tilesift: unknown option " + commandLine.unknownOption;
        case Command::invalidValue:
            return "tilesift: invalid value for --first-tile: " + commandLine.invalidValue;
        case Command::videoMemoryAlone:
            return "tilesift: --vram needs --cgram";
        case Command::coloursAlone:
            return "tilesift: --cgram needs --vram";
        case Command::backdropWithoutDumps:
            return "tilesift: --backdrop needs --vram and --cgram";
        case Command::invalidBackdrop:
            return "tilesift: invalid value for --backdrop: " + commandLine.invalidBackdrop;
    }
    return "";
}

std::string dumpRefusalText(Dump refused, const CommandLine& commandLine) {
    switch (refused) {
        case Dump::videoMemory:
            // A path that was never given is treated as an empty one and shows as '' too.
            return "tilesift: " + shownPath(commandLine.videoMemory.value_or("")) +
                   " is not a video memory dump of 65536 bytes";
        case Dump::colours:
            return "tilesift: " + shownPath(commandLine.colours.value_or("")) + " is not a colour dump of 512 bytes";
    }
    return "";
}

// The dump sizes and the BGR555 limit are written out here as well as in dumpRefusalText and
// LARGEST_BGR555, so a change to one must be made in the other. The view refers to a string
// literal and stays valid for the whole run.
std::string_view usageText() {
    return "Usage: tilesift [--no-pause] [--first-tile NUMBER] [--page-map] [--vram FILE --cgram FILE "
           "[--backdrop COLOUR]] [--] [PATH...]\n"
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
           "  --vram FILE          with --cgram, draw each tile in the page map as the game\n"
           "  --cgram FILE         shows it, from a dump of the video memory (65536 bytes)\n"
           "                       and one of the colours (512 bytes) saved by an emulator;\n"
           "                       they turn on --page-map; also --vram=FILE, --cgram=FILE\n"
           "  --backdrop COLOUR    what a transparent pixel shows in those pictures rather\n"
           "                       than a checkerboard: #RRGGBB, or a BGR555 value from\n"
           "                       $0000 to $7FFF (or 0x0000 to 0x7FFF)\n"
           "  --help               show this text and end\n"
           "  --version            show the version and end\n"
           "  --                   take every later argument as a PATH, even one that\n"
           "                       begins with -\n"
           "\n"
           "Exit status: 0 when every PATH ended in a report (and its page map) or in\n"
           "\"No duplicates were found.\" (always 0 without PATHs), 1 when one did not,\n"
           "2 for an unknown option, an invalid value or a dump that cannot be used.\n";
}

std::string versionText() {
    return std::string("tilesift ") + TILESIFT_VERSION;
}

}  // namespace tilesift
