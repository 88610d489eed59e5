/*
 * Checks how arguments become a command, paths and option values, and how the refusal messages
 * read. The refusal tests first run parseCommandLine on their arguments and hand its result to the
 * function that words the message, so they depend on the parsing that the first tables check. A
 * dump's refusal is given as a parameter and no dump has to exist on disk. The readers of tile
 * numbers and backdrop colours are also tested directly, with their limits and malformed texts.
 * Each case builds its own input and shares nothing with the others.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

// The rows of the first table fill these fields by position, and those of the second name them. A
// field inserted in the middle would shift the positional rows, and named fields must keep the
// order of declaration. The defaults from unknownOption onwards stand for an option that was not
// given, so a row states only what differs.
struct CommandLineCase {
    std::string name;
    // The arguments come without the program's name: the row called Nothing passes an empty list.
    std::vector<std::string> arguments;
    // When several commands apply, one wins in this order: an unknown option, one dump without the
    // other, a backdrop without dumps, an invalid backdrop, an invalid first tile, then whichever
    // of help and version came first. Analysing is what remains when none of these applies.
    Command command;
    // True unless --no-pause stands before a "--"; after it, the same word is a path. The flag is
    // independent of the command, so "--version --no-pause" expects version with false.
    bool pause;
    // Paths keep their order and their duplicates: b.bin, a.bin, b.bin stays a list of three.
    std::vector<std::string> paths;
    // Parsing stops at an unknown option, unlike at an invalid value. With "--help --pause a.bin"
    // the path is never collected, and with "--vramx" before "--cgram c" the colours stay unset. A
    // row with an unknown option therefore expects only what came before it.
    std::string unknownOption{};
    // The last valid value counts, and it is kept even when an earlier one was refused:
    // "--first-tile=x --first-tile -1 --first-tile 200" expects 0x200 here and "x" in
    // invalidValue.
    std::optional<TileNumber> firstTile{};
    // Set by --page-map and also by either dump option, even when the other dump is absent and the
    // command is a refusal. A --backdrop on its own leaves it false.
    bool pageMap = false;
    // An empty string does not mean that the value was valid: a trailing --first-tile is refused
    // with "" here. Only the command tells the two apart.
    std::string invalidValue{};
    // The optional keeps "not given" apart from "given as empty": "--vram=" expects an empty
    // string, which still counts as a dump and so does not lead to coloursAlone when --cgram is
    // there too.
    std::optional<std::string> videoMemory{};
    // Only the first equals sign separates option and value, so "--cgram=c=1.bin" expects
    // "c=1.bin".
    std::optional<std::string> colours{};
    // Held as 0xRRGGBB whichever notation was given: "$001F" has only the five red bits set and
    // expects 0xFF0000. Black is 0, so only the optional can say that no colour was taken.
    std::optional<std::uint32_t> backdrop{};
    // The first refused colour, kept beside a later valid one: "red" stays here while backdrop
    // becomes 0x123456. It is filled in even when another refusal wins the command.
    std::string invalidBackdrop{};
};

// Two tables run through this fixture, and their prefixes, CommandLine and Dumps, keep them apart.
// Names may therefore repeat between the tables but not within one.
class ParseCommandLine : public testing::TestWithParam<CommandLineCase> {};

// Every field is compared for every row, including rows that end in a refusal. This pins down what
// the parser leaves behind after an error as well as the command it chooses. The checks do not
// stop at the first mismatch, so one failing row reports all the fields that differ.
TEST_P(ParseCommandLine, SortsOptionsFromPaths) {
    const CommandLineCase& param = GetParam();
    const CommandLine commandLine = parseCommandLine(param.arguments);
    EXPECT_EQ(commandLine.command, param.command);
    EXPECT_EQ(commandLine.pause, param.pause);
    EXPECT_EQ(commandLine.paths, param.paths);
    EXPECT_EQ(commandLine.unknownOption, param.unknownOption);
    EXPECT_EQ(commandLine.firstTile, param.firstTile);
    EXPECT_EQ(commandLine.pageMap, param.pageMap);
    EXPECT_EQ(commandLine.invalidValue, param.invalidValue);
    EXPECT_EQ(commandLine.videoMemory, param.videoMemory);
    EXPECT_EQ(commandLine.colours, param.colours);
    EXPECT_EQ(commandLine.backdrop, param.backdrop);
    EXPECT_EQ(commandLine.invalidBackdrop, param.invalidBackdrop);
}

// An option that takes a value consumes the next argument before anything else looks at it. In
// "--first-tile --page-map a.bin" the value is "--page-map", so it is refused as a number, the
// page map stays off and a.bin is still a path. In the same way "-1" after --first-tile is an
// invalid value and not an unknown option. After the paths, the positions are the unknown option,
// the first tile, the page map and the invalid value, which is why some rows spell out an empty
// string, nullopt and false to reach the last.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ParseCommandLine,
    testing::Values(
        CommandLineCase{"Nothing", {}, Command::analyse, true, {}},
        CommandLineCase{
            "PathsInOrder", {"b.bin", "a.bin", "b.bin"}, Command::analyse, true, {"b.bin", "a.bin", "b.bin"}},
        CommandLineCase{
            "PathWithSpacesAndQuotesAsGiven", {"My Hacks/\"x\".bin"}, Command::analyse, true, {"My Hacks/\"x\".bin"}},
        CommandLineCase{"NoPauseAnywhereBeforeDashDash", {"a.bin", "--no-pause"}, Command::analyse, false, {"a.bin"}},
        CommandLineCase{"DashDashEndsOptions",
                        {"--", "--no-pause", "-x", "--"},
                        Command::analyse,
                        true,
                        {"--no-pause", "-x", "--"}},
        // A lone "-" is no option: it can only be a file's name.
        CommandLineCase{"LoneDashIsAPath", {"-"}, Command::analyse, true, {"-"}},
        CommandLineCase{"EmptyArgumentIsAPath", {""}, Command::analyse, true, {""}},
        CommandLineCase{"Help", {"a.bin", "--help"}, Command::help, true, {"a.bin"}},
        CommandLineCase{"ShortHelp", {"-h"}, Command::help, true, {}},
        CommandLineCase{"Version", {"--version", "--no-pause"}, Command::version, false, {}},
        CommandLineCase{"FirstOfHelpAndVersionWins", {"--version", "--help"}, Command::version, true, {}},
        CommandLineCase{
            "UnknownOptionWinsAndIsNamed", {"--help", "--pause", "a.bin"}, Command::unknownOption, true, {}, "--pause"},
        CommandLineCase{"OptionsAreCaseSensitive", {"--HELP"}, Command::unknownOption, true, {}, "--HELP"},
        CommandLineCase{"FirstTileAndPageMap",
                        {"--page-map", "a.bin", "--first-tile", "200", "b.bin"},
                        Command::analyse,
                        true,
                        {"a.bin", "b.bin"},
                        "",
                        0x200,
                        true},
        CommandLineCase{"FirstTileWithEquals", {"--first-tile=$1F0"}, Command::analyse, true, {}, "", 0x1F0},
        CommandLineCase{"LastFirstTileCounts",
                        {"--first-tile", "100", "--first-tile=0X300"},
                        Command::analyse,
                        true,
                        {},
                        "",
                        0x300},
        // The argument after --first-tile is its value, whatever it looks like.
        CommandLineCase{"FirstTileTakesTheNextArgument",
                        {"--first-tile", "--page-map", "a.bin"},
                        Command::invalidValue,
                        true,
                        {"a.bin"},
                        "",
                        std::nullopt,
                        false,
                        "--page-map"},
        CommandLineCase{"FirstTileWithoutAValue",
                        {"a.bin", "--first-tile"},
                        Command::invalidValue,
                        true,
                        {"a.bin"},
                        "",
                        std::nullopt,
                        false,
                        ""},
        // The first invalid value is named, even when a valid one follows.
        CommandLineCase{"FirstInvalidValueIsNamed",
                        {"--first-tile=x", "--first-tile", "-1", "--first-tile", "200"},
                        Command::invalidValue,
                        true,
                        {},
                        "",
                        0x200,
                        false,
                        "x"},
        CommandLineCase{"InvalidValueWinsOverHelp",
                        {"--help", "--first-tile", "0x", "--version"},
                        Command::invalidValue,
                        true,
                        {},
                        "",
                        std::nullopt,
                        false,
                        "0x"},
        CommandLineCase{"UnknownOptionWinsOverAnInvalidValue",
                        {"--first-tile", "g", "--frobnicate"},
                        Command::unknownOption,
                        true,
                        {},
                        "--frobnicate",
                        std::nullopt,
                        false,
                        "g"},
        CommandLineCase{"FirstTileAfterDashDashIsAPath",
                        {"--", "--first-tile", "200"},
                        Command::analyse,
                        true,
                        {"--first-tile", "200"}}),
    testing::PrintToStringParamName());

// The dumps' options, which take their values as --first-tile does.
INSTANTIATE_TEST_SUITE_P(
    Dumps, ParseCommandLine,
    testing::Values(
        CommandLineCase{.name = "DumpsTurnThePageMapOn",
                        .arguments = {"--vram", "v.bin", "a.bin", "--cgram", "c.bin", "--backdrop", "#1a2B3c"},
                        .command = Command::analyse,
                        .pause = true,
                        .paths = {"a.bin"},
                        .pageMap = true,
                        .videoMemory = "v.bin",
                        .colours = "c.bin",
                        .backdrop = 0x1A2B3C},
        CommandLineCase{.name = "WithEquals",
                        .arguments = {"--cgram=c=1.bin", "--vram=v.bin", "--backdrop=$001F", "--page-map"},
                        .command = Command::analyse,
                        .pause = true,
                        .paths = {},
                        .pageMap = true,
                        .videoMemory = "v.bin",
                        .colours = "c=1.bin",
                        .backdrop = 0xFF0000},
        // The argument after each is its value, whatever it looks like.
        CommandLineCase{.name = "VideoMemoryTakesTheNextArgument",
                        .arguments = {"--vram", "--cgram", "c.bin"},
                        .command = Command::videoMemoryAlone,
                        .pause = true,
                        .paths = {"c.bin"},
                        .pageMap = true,
                        .videoMemory = "--cgram"},
        CommandLineCase{.name = "EachTakesAnOptionAsItsValue",
                        .arguments = {"--vram", "--cgram", "--cgram", "--", "--backdrop", "$0000", "--", "--help"},
                        .command = Command::analyse,
                        .pause = true,
                        .paths = {"--help"},
                        .pageMap = true,
                        .videoMemory = "--cgram",
                        .colours = "--",
                        .backdrop = 0},
        // An empty value is a value, which the dump's reading refuses.
        CommandLineCase{.name = "EmptyAndMissingPaths",
                        .arguments = {"--vram=", "--cgram"},
                        .command = Command::analyse,
                        .pause = true,
                        .paths = {},
                        .pageMap = true,
                        .videoMemory = "",
                        .colours = ""},
        CommandLineCase{.name = "LastOfEachCounts",
                        .arguments = {"--vram", "a.bin", "--cgram=b.bin", "--backdrop", "#FFFFFF", "--vram=c.bin",
                                      "--cgram", "d.bin", "--backdrop=0x7C00"},
                        .command = Command::analyse,
                        .pause = true,
                        .paths = {},
                        .pageMap = true,
                        .videoMemory = "c.bin",
                        .colours = "d.bin",
                        .backdrop = 0x0000FF},
        // The first colour --backdrop does not take is named, even when a
        // good one follows.
        CommandLineCase{
            .name = "FirstInvalidBackdropIsNamed",
            .arguments = {"--vram=v", "--cgram=c", "--backdrop", "red", "--backdrop=#12345", "--backdrop", "#123456"},
            .command = Command::invalidBackdrop,
            .pause = true,
            .paths = {},
            .pageMap = true,
            .videoMemory = "v",
            .colours = "c",
            .backdrop = 0x123456,
            .invalidBackdrop = "red"},
        CommandLineCase{.name = "ColoursAlone",
                        .arguments = {"--cgram", "c.bin", "a.bin"},
                        .command = Command::coloursAlone,
                        .pause = true,
                        .paths = {"a.bin"},
                        .pageMap = true,
                        .colours = "c.bin"},
        CommandLineCase{.name = "BackdropAlone",
                        .arguments = {"--backdrop", "#000000", "--page-map"},
                        .command = Command::backdropWithoutDumps,
                        .pause = true,
                        .paths = {},
                        .pageMap = true,
                        .backdrop = 0},
        // The refusals that apply at once: the first in their order wins.
        CommandLineCase{.name = "UnknownOptionWinsOverTheDumpsShape",
                        .arguments = {"--vram", "v", "--backdrop", "x", "--vramx", "--cgram", "c"},
                        .command = Command::unknownOption,
                        .pause = true,
                        .paths = {},
                        .unknownOption = "--vramx",
                        .pageMap = true,
                        .videoMemory = "v",
                        .invalidBackdrop = "x"},
        CommandLineCase{.name = "VideoMemoryAloneWinsOverColoursAloneAndBackdrop",
                        .arguments = {"--backdrop", "x", "--vram", "v"},
                        .command = Command::videoMemoryAlone,
                        .pause = true,
                        .paths = {},
                        .pageMap = true,
                        .videoMemory = "v",
                        .invalidBackdrop = "x"},
        CommandLineCase{.name = "BackdropWithoutDumpsWinsOverItsInvalidValue",
                        .arguments = {"--backdrop", "x"},
                        .command = Command::backdropWithoutDumps,
                        .pause = true,
                        .paths = {},
                        .invalidBackdrop = "x"},
        CommandLineCase{.name = "DumpsShapeWinsOverAnInvalidFirstTile",
                        .arguments = {"--first-tile", "zz", "--cgram", "c"},
                        .command = Command::coloursAlone,
                        .pause = true,
                        .paths = {},
                        .pageMap = true,
                        .invalidValue = "zz",
                        .colours = "c"},
        CommandLineCase{.name = "InvalidBackdropWinsOverAnInvalidFirstTileAndHelp",
                        .arguments = {"--help", "--first-tile=zz", "--vram=v", "--cgram=c", "--backdrop=$8000"},
                        .command = Command::invalidBackdrop,
                        .pause = true,
                        .paths = {},
                        .pageMap = true,
                        .invalidValue = "zz",
                        .videoMemory = "v",
                        .colours = "c",
                        .invalidBackdrop = "$8000"},
        // The dumps are read after --help and --version have ended the run.
        CommandLineCase{.name = "HelpWithDumps",
                        .arguments = {"--vram", "v", "--cgram", "c", "--version", "--help"},
                        .command = Command::version,
                        .pause = true,
                        .paths = {},
                        .pageMap = true,
                        .videoMemory = "v",
                        .colours = "c"},
        CommandLineCase{.name = "DumpOptionsAfterDashDashArePaths",
                        .arguments = {"--", "--vram", "v", "--backdrop=x"},
                        .command = Command::analyse,
                        .pause = true,
                        .paths = {"--vram", "v", "--backdrop=x"}}),
    testing::PrintToStringParamName());

// The message of each refusal of the command line.
struct RefusalCase {
    std::string name;
    std::vector<std::string> arguments;
    // The whole message, compared exactly. An empty text is expected when the command is no
    // refusal, as for analysing and for help.
    std::string text;
};

class RefusalText : public testing::TestWithParam<RefusalCase> {};

// The message is made from a real parse, so a change in which refusal wins shows up here as a
// different text.
TEST_P(RefusalText, NamesWhatIsRefused) {
    EXPECT_EQ(refusalText(parseCommandLine(GetParam().arguments)), GetParam().text);
}

// The refused value is appended unquoted and unchanged. After "--first-tile=" the message
// therefore ends in a colon and a space, and "#12 456" keeps its inner space because it arrived as
// one argument. "--cgram=" counts as given, so its refusal asks for --vram and does not complain
// about the empty path.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusalText,
    testing::Values(RefusalCase{"UnknownOption", {"--frobnicate"}, "tilesift: unknown option --frobnicate"},
                    RefusalCase{"InvalidFirstTile", {"--first-tile="}, "tilesift: invalid value for --first-tile: "},
                    RefusalCase{"VideoMemoryAlone", {"--vram", "v.bin"}, "tilesift: --vram needs --cgram"},
                    RefusalCase{"ColoursAlone", {"--cgram="}, "tilesift: --cgram needs --vram"},
                    RefusalCase{
                        "BackdropAlone", {"--backdrop", "#000000"}, "tilesift: --backdrop needs --vram and --cgram"},
                    RefusalCase{"InvalidBackdrop",
                                {"--vram", "v", "--cgram", "c", "--backdrop", "#12 456"},
                                "tilesift: invalid value for --backdrop: #12 456"},
                    RefusalCase{"NoneWhenAnalysing", {"--vram", "v", "--cgram", "c"}, ""},
                    RefusalCase{"NoneForHelp", {"--help"}, ""}),
    testing::PrintToStringParamName());

// A dump that cannot be used is named as given.
struct DumpRefusalCase {
    std::string name;
    // Says which dump was refused, as the parse alone cannot know that. The parse supplies the
    // path that goes into the message, so the arguments must name both dumps for the row to match
    // a run that gets as far as reading them.
    Dump refused;
    std::vector<std::string> arguments;
    std::string text;
};

class DumpRefusalText : public testing::TestWithParam<DumpRefusalCase> {};

// Each row expects the path of the refused dump and not of the other, although both are present in
// the parse.
TEST_P(DumpRefusalText, NamesTheDumpAsGiven) {
    EXPECT_EQ(dumpRefusalText(GetParam().refused, parseCommandLine(GetParam().arguments)), GetParam().text);
}

// An empty path is written as two quotes, since the sentence would otherwise have no subject. It
// arises in two ways, both covered: "--vram=" and a trailing --cgram without a value. The sizes in
// the texts are part of the exact comparison, so changing a dump's size or its wording means
// changing these rows. The accented letter checks that a path beyond ASCII reaches the message
// unaltered.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, DumpRefusalText,
    testing::Values(DumpRefusalCase{"VideoMemory",
                                    Dump::videoMemory,
                                    {"--vram", "My Hacks/v\u00e9.bin", "--cgram", "c.bin"},
                                    "tilesift: My Hacks/v\u00e9.bin is not a video memory dump of 65536 bytes"},
                    DumpRefusalCase{"Colours",
                                    Dump::colours,
                                    {"--vram", "v.bin", "--cgram", "c.bin"},
                                    "tilesift: c.bin is not a colour dump of 512 bytes"},
                    DumpRefusalCase{"EmptyVideoMemory",
                                    Dump::videoMemory,
                                    {"--vram=", "--cgram", "c.bin"},
                                    "tilesift: '' is not a video memory dump of 65536 bytes"},
                    DumpRefusalCase{"EmptyColours",
                                    Dump::colours,
                                    {"--vram", "v.bin", "--cgram"},
                                    "tilesift: '' is not a colour dump of 512 bytes"}),
    testing::PrintToStringParamName());

// Only the beginnings are compared, so the version number and the rest of the help can change
// freely. The usage line is compared up to its line break, so a new option in that line has to be
// added here as well.
TEST(CommandLine, VersionTextNamesTheTool) {
    EXPECT_TRUE(versionText().starts_with("tilesift ")) << versionText();
    EXPECT_TRUE(
        usageText().starts_with("Usage: tilesift [--no-pause] [--first-tile NUMBER] [--page-map] [--vram FILE "
                                "--cgram FILE [--backdrop COLOUR]] [--] [PATH...]\n"));
}

// Tile numbers as SMW hackers write them, in hexadecimal.
struct TileNumberCase {
    std::string name;
    std::string text;
    // No value means that the text is refused, which differs from the valid number 0.
    std::optional<TileNumber> number;
};

class ParseTileNumber : public testing::TestWithParam<TileNumberCase> {};

// The text is added to the failure message because the parsed number alone would not show which
// notation went wrong.
TEST_P(ParseTileNumber, TakesHexadecimalWithTheUsualPrefixesUpTo7FFFFFFF) {
    EXPECT_EQ(parseTileNumber(GetParam().text), GetParam().number) << GetParam().text;
}

// The limit applies to the value and not to the number of digits: leading zeros may take a text
// past eight digits, while 80000000, one above 7FFFFFFF, is refused. At most one prefix may stand
// in front and a digit must follow it, so "$0x200" and "0x" both fail. Standard functions such as
// strtoul skip leading spaces and accept a sign, and they can stop at the first odd character; the
// rows with spaces, signs and "20g" demand a stricter reading of the whole text.
const TileNumberCase TILE_NUMBERS[] = {
    TileNumberCase{"Plain", "200", 0x200},
    TileNumberCase{"LowerCasePrefix", "0x200", 0x200},
    TileNumberCase{"UpperCasePrefix", "0X200", 0x200},
    TileNumberCase{"DollarPrefix", "$200", 0x200},
    TileNumberCase{"Zero", "0", 0},
    TileNumberCase{"DollarZero", "$0", 0},
    TileNumberCase{"PrefixedZero", "0x0", 0},
    TileNumberCase{"DigitsInEitherCase", "abcDEF", 0xABCDEF},
    TileNumberCase{"PrefixedDigitsInEitherCase", "0xfF", 0xFF},
    TileNumberCase{"LeadingZeros", "00000000000000000200", 0x200},
    TileNumberCase{"Largest", "7FFFFFFF", 0x7FFFFFFF},
    TileNumberCase{"LargestPrefixedWithLeadingZeros", "0x007fffffff", 0x7FFFFFFF},
    TileNumberCase{"OneBeyondTheLargest", "80000000", std::nullopt},
    TileNumberCase{"AllBitsSet", "FFFFFFFF", std::nullopt},
    TileNumberCase{"BeyondThirtyTwoBits", "100000200", std::nullopt},  // 0x200 once cut to 32 bits
    TileNumberCase{"Empty", "", std::nullopt},
    TileNumberCase{"PrefixAlone", "0x", std::nullopt},
    TileNumberCase{"DollarAlone", "$", std::nullopt},
    TileNumberCase{"MinusSign", "-1", std::nullopt},
    TileNumberCase{"PlusSign", "+1", std::nullopt},
    TileNumberCase{"XWithoutZero", "x200", std::nullopt},
    TileNumberCase{"TwoPrefixes", "$0x200", std::nullopt},
    TileNumberCase{"PrefixesTheOtherWayRound", "0x$200", std::nullopt},
    TileNumberCase{"NotAHexadecimalDigit", "20g", std::nullopt},
    TileNumberCase{"LeadingSpace", " 200", std::nullopt},
    TileNumberCase{"TrailingSpace", "200 ", std::nullopt},
    TileNumberCase{"LeadingH", "h200", std::nullopt},
    TileNumberCase{"TrailingH", "200h", std::nullopt},
    TileNumberCase{"FullWidthDigit", "\xEF\xBC\x92", std::nullopt},  // a full-width 2
};

// The case's name ends the test's name, as in TileNumber/ParseTileNumber, so a single notation can
// be picked with a filter.
INSTANTIATE_TEST_SUITE_P(TileNumber, ParseTileNumber, testing::ValuesIn(TILE_NUMBERS),
                         testing::PrintToStringParamName());

// Colours for --backdrop: #RRGGBB as it is, a BGR555 value widened per
// channel (worked out by hand: $5B9F is red 31, green 28, blue 22).
struct BackdropCase {
    std::string name;
    std::string text;
    // The colour as 0xRRGGBB, or nothing for a refused text; black is a valid 0.
    std::optional<std::uint32_t> colour;
};

class ParseBackdrop : public testing::TestWithParam<BackdropCase> {};

// The prefix decides the reading: "#" means red, green and blue as written, while "$" and "0x"
// mean a BGR555 value that is converted. Unlike a tile number, a text without a prefix is refused.
TEST_P(ParseBackdrop, TakesRgbOrFifteenBitBgr) {
    EXPECT_EQ(parseBackdrop(GetParam().text), GetParam().colour) << GetParam().text;
}

// After "#" there must be exactly six digits, but after "$" or "0x" the value is what counts, up
// to 7FFF with leading zeros allowed. $3525 splits into red 5, green 9 and blue 13; each is
// shifted up by three with its top three bits repeated below, so red gives 40 + 1 = 0x29. The rows
// above the limit would pass as real colours if cut to fewer bits: $10000 as black in 16 bits,
// 0x100000000001F as pure red in 32. "#+12345" has the right length, so every character needs
// checking too.
const BackdropCase BACKDROPS[] = {
    BackdropCase{"Rgb", "#1A2B3C", 0x1A2B3C},
    BackdropCase{"RgbInEitherCase", "#a0B0c0", 0xA0B0C0},
    BackdropCase{"RgbBlack", "#000000", 0},
    BackdropCase{"RgbWhite", "#FFFFFF", 0xFFFFFF},
    BackdropCase{"Dollar", "$5B9F", 0xFFE7B5},
    BackdropCase{"Hex", "0x5B9F", 0xFFE7B5},
    BackdropCase{"LowerCaseDigits", "$5b9f", 0xFFE7B5},
    BackdropCase{"UpperCaseX", "0X5b9F", 0xFFE7B5},
    BackdropCase{"Largest", "$7FFF", 0xFFFFFF},
    BackdropCase{"Zero", "0x0000", 0},
    BackdropCase{"RedInTheLowBits", "$001F", 0xFF0000},
    BackdropCase{"GreenInTheMiddle", "$03E0", 0x00FF00},
    BackdropCase{"BlueInTheHighBits", "$7C00", 0x0000FF},
    BackdropCase{"MixedChannels", "$3525", 0x294A6B},                  // red 5, green 9, blue 13
    BackdropCase{"HighBitsOfEachChannelRepeated", "$4210", 0x848484},  // 16 each: 128 + 4
    BackdropCase{"BitFifteenSet", "$8000", std::nullopt},
    BackdropCase{"AllBitsSet", "0xFFFF", std::nullopt},
    BackdropCase{"Empty", "", std::nullopt},
    BackdropCase{"HashAlone", "#", std::nullopt},
    BackdropCase{"DollarAlone", "$", std::nullopt},
    BackdropCase{"HexPrefixAlone", "0x", std::nullopt},
    BackdropCase{"FiveRgbDigits", "#12345", std::nullopt},
    BackdropCase{"SevenRgbDigits", "#1234567", std::nullopt},
    BackdropCase{"FewerBgrDigits", "$1F", 0xFF0000},
    BackdropCase{"OneBgrDigit", "0x0", 0},
    BackdropCase{"LeadingZeros", "$00000000000007FFF", 0xFFFFFF},
    BackdropCase{"FiveBgrDigitsAboveTheLargest", "$10000", std::nullopt},
    BackdropCase{"ManyDigitsAboveTheLargest", "0x100000000001F", std::nullopt},
    BackdropCase{"WithoutPrefix", "5B9F", std::nullopt},
    BackdropCase{"RgbWithoutHash", "1A2B3C", std::nullopt},
    BackdropCase{"RgbAfterDollar", "$1A2B3C", std::nullopt},
    BackdropCase{"BgrAfterHash", "#5B9F", std::nullopt},
    BackdropCase{"NotAHexDigit", "#12345G", std::nullopt},
    BackdropCase{"SignInside", "#+12345", std::nullopt},
    BackdropCase{"LeadingSpace", " #123456", std::nullopt},
    BackdropCase{"TrailingSpace", "$5B9F ", std::nullopt},
    BackdropCase{"AName", "red", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Backdrop, ParseBackdrop, testing::ValuesIn(BACKDROPS), testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
