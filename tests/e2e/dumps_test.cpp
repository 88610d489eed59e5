// The emulator's dumps that the page map draws tiles from (--vram, --cgram,
// --backdrop): refused, read, and inputs that no output is written over.
// The rows are RunCase's (run_case.h).

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_case.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// ---------------------------------------------------------------------------
// The dumps that the page map draws tiles from: --vram FILE --cgram FILE
// [--backdrop COLOUR]. Both are read once, before the first path; one that
// cannot be used refuses the command line, naming it. They are inputs, which
// no output is written over.

// Bytes that differ from one place to the next, so that a dump cut short or
// shifted shows.
std::string dumpBytes(std::size_t size, unsigned seed) {
    // The length is set here and the loop only overwrites, so the result has exactly `size` bytes,
    // and 0 gives an empty string. Zero bytes do occur inside: with seed 1, byte 215 is (1505 + 1)
    // % 251 = 0. The dumps must therefore be handled by their length and not as zero-terminated
    // text.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Neighbouring bytes differ by 7 modulo 251. As 251 is prime, the pattern repeats only
        // after 251 bytes, a length that divides neither 65536 nor 512. With seed 1 it begins 1,
        // 8, 15; at i = 35 it is 246, and at i = 36 it wraps, 253 % 251 = 2. A copy shifted by one
        // byte is thus wrong at every place, and one shifted by a block of 256 bytes is too.
        bytes[i] = static_cast<char>((i * 7 + seed) % 251);
    }
    return bytes;
}

// Exactly the size that notVideoMemory's message asks for. The rows below make the wrong sizes
// from it, by substr(1) for 65535 bytes and by one more "x" for 65537.
const std::string VIDEO_MEMORY_DUMP = dumpBytes(65536, 1);
// The other seed keeps the two dumps apart: at the same offset they hold different bytes (2, 9, 16
// here, against 1, 8, 15 in the video memory), so neither is a mere beginning of the other.
const std::string COLOUR_DUMP = dumpBytes(512, 2);

// The usual folder of these tests, with two good dumps and a file that has duplicates. Being
// callable with a folder, it serves both as a row's makeFiles and as a first step inside a lambda
// that then adds something of its own. Rows about bad options use it too, so that nothing but the
// option can be the reason for the refusal.
const Files TILES_AND_DUMPS{
    .files = {{"tiles.bin", TWO_EQUAL_TILES}, {"vram.bin", VIDEO_MEMORY_DUMP}, {"cgram.bin", COLOUR_DUMP}}};

// The two equal tiles with the dumps `files` beside them.
Files tilesWith(std::vector<std::pair<std::string, std::string>> files) {
    // Callers list the dumps only. The Map16 file is added here, so that it is there and readable
    // in every such row and a refusal can only come from the dumps.
    files.emplace_back("tiles.bin", TWO_EQUAL_TILES);
    // `files` was taken by value, so the caller's list is untouched by the line above, and the 64
    // KiB dump in it is moved on here, not copied once more.
    return Files{.files = std::move(files)};
}

// `shown` is the path as the message prints it, which is not always as it was typed: an empty path
// is shown as two quotes, so those rows pass "''". One wording serves for a wrong size, a file
// that is not there, a folder, a device and a path over the limit; a row tells these apart by its
// files, not by its message.
std::string notVideoMemory(const std::string& shown) {
    return "tilesift: " + shown + " is not a video memory dump of 65536 bytes";
}

// The counterpart for --cgram. As the two messages differ in kind and size as well as in path, a
// row also shows which option the tool blamed, even where the two files are swapped.
std::string notColours(const std::string& shown) {
    return "tilesift: " + shown + " is not a colour dump of 512 bytes";
}

// A command line refused with `message`: the usage follows it on standard
// error, nothing is analysed or written, and there is no pause.
RunCase refusedDumps(std::string name, std::function<void(const fs::path& folder)> makeFiles,
                     std::vector<std::string> arguments, const std::string& message, Platform platform = {}) {
    // Only the beginning of the error output is given, up to the usage line, so that the rest of
    // the usage can change without touching these rows. A path is typed although the tool should
    // never ask for one: a run that wrongly went on to the prompt would find a real file to
    // analyse and would give itself away. `written` and `pageMaps` stay unset, as a refused run
    // makes neither.
    return RunCase{.name = std::move(name),
                   .platform = std::move(platform),
                   .makeFiles = std::move(makeFiles),
                   .arguments = std::move(arguments),
                   .typed = "tiles.bin\n",
                   .match = Match::beginning,
                   .errors = message + "\n\n" + USAGE_LINE,
                   // Refused at once: a run that waited on a FIFO or read a device
                   // to its end would be killed.
                   .status = "exit status 2"};
}

// But for the row with both wrong, one dump is spoiled and the other left good, so the message
// must name the spoiled one. The sizes are tried one byte to either side, 65535 and 65537, 511 and
// 513. In the row with both wrong the files are swapped and --cgram comes first on the line, yet
// the video memory is the one named: the order of checking is fixed and does not follow the
// arguments. The empty paths come in both spellings, "--vram=" and an empty argument after
// --cgram.
INSTANTIATE_TEST_SUITE_P(
    DumpRefused, ToolRun,
    testing::Values(
        refusedDumps("VideoMemoryOneByteShort",
                     tilesWith({{"vram.bin", VIDEO_MEMORY_DUMP.substr(1)}, {"cgram.bin", COLOUR_DUMP}}),
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory("vram.bin")),
        refusedDumps("VideoMemoryOneByteLong",
                     tilesWith({{"vram.bin", VIDEO_MEMORY_DUMP + "x"}, {"cgram.bin", COLOUR_DUMP}}),
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory("vram.bin")),
        refusedDumps("ColoursOneByteShort",
                     tilesWith({{"vram.bin", VIDEO_MEMORY_DUMP}, {"cgram.bin", COLOUR_DUMP.substr(1)}}),
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"}, notColours("cgram.bin")),
        refusedDumps("ColoursOneByteLong",
                     tilesWith({{"vram.bin", VIDEO_MEMORY_DUMP}, {"cgram.bin", COLOUR_DUMP + "x"}}),
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"}, notColours("cgram.bin")),
        refusedDumps("VideoMemoryMissing", TILES_AND_DUMPS,
                     {"--vram", "missing.bin", "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory("missing.bin")),
        refusedDumps(
            "VideoMemoryIsAFolder",
            [](const fs::path& folder) {
                // A folder where the video memory should be. On Linux a folder can be opened for
                // reading and fails only when it is read, so a successful open does not yet mean
                // that there is a dump.
                Files{.folders = {"vram"},
                      .files = {{"tiles.bin", TWO_EQUAL_TILES}, {"cgram.bin", COLOUR_DUMP}}}(folder);
            },
            {"--vram", "vram", "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory("vram")),
        refusedDumps(
            "ColoursIsAFifo",
            [](const fs::path& folder) {
                // The good cgram.bin is made as well but not named on the command line; the FIFO
                // beside it is what --cgram gets.
                TILES_AND_DUMPS(folder);
                // No one opens the other end. A plain blocking open for reading would wait for a
                // writer that never comes, so the tool has to find out what the path is without
                // waiting on it.
                makeFifo(folder / "fifo.bin");
            },
            {"--vram", "vram.bin", "--cgram", "fifo.bin", "tiles.bin"}, notColours("fifo.bin"),
            onlyPosix("a FIFO of this system")),
        refusedDumps(
            "VideoMemoryIsADevice",
            [](const fs::path& folder) {
                // As in the row before, the usual files come first, and the device takes the place
                // of one dump on the command line only.
                TILES_AND_DUMPS(folder);
                // A device of this kind hands out zero bytes without end, so a read of 65536 bytes
                // from it succeeds in full. Having received enough bytes is therefore no proof of
                // a dump of that size.
                makeZeroDevice(folder / "zero");
            },
            {"--vram", "zero", "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory("zero"),
            onlyPosix("a device of this system")),
        refusedDumps("ColoursIsAWindowsDevice", TILES_AND_DUMPS, {"--vram", "vram.bin", "--cgram", "NUL", "tiles.bin"},
                     notColours("NUL"), onlyWindows("a Windows device")),
        // The file is there: only the limit refuses it.
        refusedDumps("VideoMemoryOverThePathLimit",
                     tilesWith({{OVER_THE_LIMIT, VIDEO_MEMORY_DUMP}, {"cgram.bin", COLOUR_DUMP}}),
                     {"--vram", OVER_THE_LIMIT, "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory(OVER_THE_LIMIT)),
        refusedDumps("EmptyVideoMemoryPath", TILES_AND_DUMPS, {"--vram=", "--cgram", "cgram.bin", "tiles.bin"},
                     notVideoMemory("''")),
        refusedDumps("EmptyColoursPath", TILES_AND_DUMPS, {"tiles.bin", "--vram", "vram.bin", "--cgram", ""},
                     notColours("''")),
        refusedDumps("BothWrongTheVideoMemoryIsNamed", TILES_AND_DUMPS,
                     {"--cgram", "vram.bin", "--vram", "cgram.bin", "tiles.bin"}, notVideoMemory("cgram.bin")),
        // Given twice, the last counts: the first is not even looked at.
        refusedDumps("TheLastOfTwoIsRead",
                     tilesWith({{"vram.bin", VIDEO_MEMORY_DUMP}, {"cgram.bin", COLOUR_DUMP}, {"short.bin", "x"}}),
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "--vram=short.bin", "tiles.bin"},
                     notVideoMemory("short.bin"))),
    testing::PrintToStringParamName());

// The options' shapes, refused before any file is opened, and the order in
// which refusals win when several apply.
INSTANTIATE_TEST_SUITE_P(
    DumpOptionsRefused, ToolRun,
    testing::Values(
        refusedDumps("VideoMemoryAlone", TILES_AND_DUMPS, {"--vram", "vram.bin", "tiles.bin"},
                     "tilesift: --vram needs --cgram"),
        refusedDumps("ColoursAlone", TILES_AND_DUMPS, {"--page-map", "--cgram=cgram.bin", "tiles.bin"},
                     "tilesift: --cgram needs --vram"),
        refusedDumps("BackdropAlone", TILES_AND_DUMPS, {"--backdrop", "#000000", "tiles.bin"},
                     "tilesift: --backdrop needs --vram and --cgram"),
        refusedDumps("BackdropAloneWithABadValue", TILES_AND_DUMPS, {"--backdrop", "black", "tiles.bin"},
                     "tilesift: --backdrop needs --vram and --cgram"),
        refusedDumps("BadBackdrop", TILES_AND_DUMPS,
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "--backdrop", "$8000", "tiles.bin"},
                     "tilesift: invalid value for --backdrop: $8000"),
        // --cgram is the video memory's path here.
        refusedDumps("VideoMemoryTakesTheNextArgument", TILES_AND_DUMPS,
                     {"--vram", "--cgram", "cgram.bin", "tiles.bin"}, "tilesift: --vram needs --cgram"),
        refusedDumps("UnknownOptionFirst", TILES_AND_DUMPS, {"--vram", "vram.bin", "--backdrop=x", "--frobnicate"},
                     "tilesift: unknown option --frobnicate"),
        refusedDumps("ShapeBeforeBadBackdrop", TILES_AND_DUMPS, {"--backdrop=x", "--cgram", "cgram.bin", "tiles.bin"},
                     "tilesift: --cgram needs --vram"),
        refusedDumps("ShapeBeforeInvalidFirstTile", TILES_AND_DUMPS, {"--first-tile", "zz", "--vram", "vram.bin"},
                     "tilesift: --vram needs --cgram"),
        refusedDumps("BadBackdropBeforeInvalidFirstTile", TILES_AND_DUMPS,
                     {"--first-tile", "zz", "--vram", "vram.bin", "--cgram", "cgram.bin", "--backdrop", "#12345"},
                     "tilesift: invalid value for --backdrop: #12345"),
        refusedDumps("InvalidFirstTileBeforeTheDumps", TILES_AND_DUMPS,
                     {"--vram", "missing.bin", "--cgram", "missing.bin", "--first-tile", "zz", "tiles.bin"},
                     "tilesift: invalid value for --first-tile: zz"),
        // --help and --version end the run before the dumps are opened.
        option("HelpWithAMissingDump", {"--vram", "missing.bin", "--cgram", "missing.bin", "--help"}, USAGE_LINE, "",
               "exit status 0"),
        option("VersionWithAMissingDump", {"--version", "--vram", "missing.bin", "--cgram", "missing.bin"},
               "tilesift " TILESIFT_VERSION "\n", "", "exit status 0")),
    testing::PrintToStringParamName());

// Runs with the dumps read: each path with duplicates gets its page map.
// Such a page map carries the video memory that it draws from, more than
// the everyday limit on what a run writes.
constexpr RunLimits WITH_PICTURES{.failingWritesBeyond = 4 * RUNAWAY_OUTPUT};

// Except for one row, --page-map is not given: the two dumps alone turn the page map on. In
// SeveralPaths the empty file between the others has no duplicates and so gets neither report nor
// page map, while b.bin after it still gets both. In AtThePrompt the first path typed cannot be
// read and is asked for again, and the dumps still serve the second. The rows raise the write
// limit, since a page map with pictures is larger than the everyday one allows.
INSTANTIATE_TEST_SUITE_P(
    DumpsRead, ToolRun,
    testing::Values(RunCase{.name = "TurnThePageMapOn",
                            .makeFiles = TILES_AND_DUMPS,
                            .arguments = {"--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                            .pageMaps = {{"tiles.html", "tiles.bin"}}},
                    RunCase{.name = "WithEqualsABackdropAndThePageMapAsked",
                            .makeFiles = TILES_AND_DUMPS,
                            .arguments = {"--backdrop", "#102030", "--cgram=cgram.bin", "--page-map", "--vram=vram.bin",
                                          "--backdrop=$5B9F", "tiles.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                            .pageMaps = {{"tiles.html", "tiles.bin"}}},
                    // Only the last of each is read: the first are not even there.
                    RunCase{.name = "OnlyTheLastOfEachIsRead",
                            .makeFiles = TILES_AND_DUMPS,
                            .arguments = {"--vram", "missing.bin", "--cgram=missing.bin", "--vram", "vram.bin",
                                          "--cgram", "cgram.bin", "tiles.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                            .pageMaps = {{"tiles.html", "tiles.bin"}}},
                    RunCase{
                        .name = "SeveralPaths",
                        .makeFiles = Files{.files = {{"a.bin", TWO_EQUAL_TILES},
                                                     {"empty.bin", ""},
                                                     {"b.bin", TWO_EQUAL_TILES},
                                                     {"vram.bin", VIDEO_MEMORY_DUMP},
                                                     {"cgram.bin", COLOUR_DUMP}}},
                        .arguments = {"--vram", "vram.bin", "--cgram", "cgram.bin", "a.bin", "empty.bin", "b.bin"},
                        .limits = WITH_PICTURES,
                        .console = BANNER + typedPath("a.bin") + REPORTED + PAGE_MAP_CREATED + "\n" +
                                   typedPath("empty.bin") + G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES + "\n" +
                                   typedPath("b.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                        .written = {{"a.txt", twoEqualTilesReport("a.bin")}, {"b.txt", twoEqualTilesReport("b.bin")}},
                        .pageMaps = {{"a.html", "a.bin"}, {"b.html", "b.bin"}}},
                    RunCase{.name = "AtThePrompt",
                            .makeFiles = TILES_AND_DUMPS,
                            .arguments = {"--vram", "vram.bin", "--cgram", "cgram.bin"},
                            .typed = "missing.bin\ntiles.bin\n",
                            .limits = WITH_PICTURES,
                            .console = BANNER + PROMPT + CANNOT_READ + PROMPT + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                            .pageMaps = {{"tiles.html", "tiles.bin"}}},
                    RunCase{.name = "PathsOutsideAscii",
                            .makeFiles = tilesWith({{"vid\u00e9o.bin", VIDEO_MEMORY_DUMP},
                                                    {"\u8272/\u30d1\u30ec\u30c3\u30c8.bin", COLOUR_DUMP}}),
                            .arguments = {"--vram", "vid\u00e9o.bin", "--cgram", "\u8272/\u30d1\u30ec\u30c3\u30c8.bin",
                                          "tiles.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                            .pageMaps = {{"tiles.html", "tiles.bin"}}}),
    testing::PrintToStringParamName());

// The backdrop given reaches the page map, as the colour it names: the
// page says it in its backdrop attribute, or has none without it.
struct BackdropCase {
    // Becomes part of the test's name through PrintToStringParamName, so it must be unique in the
    // suite and made of ASCII letters, digits and underscores only; googletest stops on any other.
    std::string name;
    std::vector<std::string> arguments;  // before the dumps and the path
    // The attribute as it stands in the page's source, with its quotes and its six upper case hex
    // digits, because it is looked for as plain text.
    std::string attribute;               // empty: none
};

// The fixture holds no state. Each case makes its own folder and starts its own run, so the cases
// can run alone or in any order.
class BackdropInThePageMap : public testing::TestWithParam<BackdropCase> {};

// Runs the tool once on the usual files and then searches the page map it wrote. The page is not
// compared as a whole, so its other contents can change without touching this test.
TEST_P(BackdropInThePageMap, IsTheColourGiven) {
    TempDir folder;
    TILES_AND_DUMPS(folder.path());
    // A copy, since the arguments are appended to it; the command that other tests start from
    // stays as it is.
    std::vector<std::string> command = toolUnderTest().command;
    // The backdrop goes before the dumps that it needs. That is accepted because the tool judges
    // which options go together over the whole line and not as it meets them. For "None" the list
    // is empty and nothing is inserted.
    command.insert(command.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // The path is an argument, so the tool has no need to prompt, and --no-pause keeps it from
    // waiting for a key at the end.
    command.insert(command.end(), {"--no-pause", "--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"});

    // The command names its files by relative paths, which works because the program is run in the
    // folder where they were just made.
    const ProgramRun run = runProgram(command, folder.path(), "", WITH_PICTURES);

    // An ASSERT, so that a failed run ends the test here and shows what the tool printed, instead
    // of going on to search a page that may not have been written.
    ASSERT_EQ(run.status, "exit status 0") << run.console << run.errors;
    const std::string page = readFile(folder / "tiles.html");
    // The empty attribute needs a branch of its own: find("") gives 0 on any page, which is not
    // npos, so the check in the other branch would pass whatever the page held.
    if (GetParam().attribute.empty()) {
        // The bare name is searched for, so that an attribute with any value, even an empty one,
        // fails. This also means that a page without a backdrop must not mention the name
        // elsewhere, such as in a style or a script.
        EXPECT_EQ(page.find("data-backdrop"), std::string::npos);
    } else {
        // The search minds upper and lower case: "#a0b1C2" on the command line has to arrive as
        // A0B1C2.
        EXPECT_NE(page.find(GetParam().attribute), std::string::npos);
    }
}

// 0x5B9F holds red in its lowest five bits, then green, then blue. Each is widened by repeating
// its top bits below it: 31 gives 255 (FF), 28 gives 28 * 8 + 28 / 4 = 231 (E7), 22 gives 22 * 8 +
// 22 / 4 = 181 (B5). The green tells this from other ways: multiplying by 8 alone would give E0,
// and scaling by 255 / 31 would round to E6.
INSTANTIATE_TEST_SUITE_P(DumpsRead, BackdropInThePageMap,
                         testing::Values(BackdropCase{"None", {}, ""},
                                         BackdropCase{"Rgb", {"--backdrop", "#a0b1C2"}, "data-backdrop=\"A0B1C2\""},
                                         // Red 31, green 28, blue 22, each widened to 8 bits.
                                         BackdropCase{"Bgr555", {"--backdrop=0x5B9F"}, "data-backdrop=\"FFE7B5\""}),
                         testing::PrintToStringParamName());

// A dump where the report or the page map would go stays as it is: the
// output goes to the Map16 file's path followed by ".txt" or ".html".
INSTANTIATE_TEST_SUITE_P(
    DumpsAreInputs, ToolRun,
    testing::Values(RunCase{.name = "VideoMemoryNamedLikeTheReport",
                            .makeFiles = Files{.files = {{"x.bin", TWO_EQUAL_TILES},
                                                         {"x.txt", VIDEO_MEMORY_DUMP},
                                                         {"cgram.bin", COLOUR_DUMP}}},
                            .arguments = {"--vram", "x.txt", "--cgram", "cgram.bin", "x.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("x.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"x.bin.txt", twoEqualTilesReport("x.bin")}},
                            .pageMaps = {{"x.html", "x.bin"}}},
                    RunCase{.name = "ColoursNamedLikeThePageMap",
                            .makeFiles = Files{.files = {{"x.bin", TWO_EQUAL_TILES},
                                                         {"vram.bin", VIDEO_MEMORY_DUMP},
                                                         {"x.html", COLOUR_DUMP}}},
                            .arguments = {"--vram", "vram.bin", "--cgram", "x.html", "x.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("x.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"x.txt", twoEqualTilesReport("x.bin")}},
                            .pageMaps = {{"x.bin.html", "x.bin"}}},
                    RunCase{.name = "HardLinkedAsTheReportAndThePageMap",
                            .makeFiles =
                                [](const fs::path& folder) {
                                    // The dumps have to exist before the links below, as a hard
                                    // link can only be made to a file that is there.
                                    Files{.files = {{"x.bin", TWO_EQUAL_TILES},
                                                    {"vram.bin", VIDEO_MEMORY_DUMP},
                                                    {"cgram.bin", COLOUR_DUMP}}}(folder);
                                    // x.txt, where the report would go, is now the same file as
                                    // vram.bin, while the command line names only vram.bin.
                                    // Comparing paths would not show it; the tool has to compare
                                    // the files themselves. The report is therefore expected at
                                    // x.bin.txt.
                                    fs::create_hard_link(folder / "vram.bin", folder / "x.txt");
                                    // The same for the page map's place and the colours. In the
                                    // two rows above only one output moves aside and the other
                                    // keeps its usual name; here both must, each for its own
                                    // reason.
                                    fs::create_hard_link(folder / "cgram.bin", folder / "x.html");
                                },
                            .arguments = {"--vram", "vram.bin", "--cgram", "cgram.bin", "x.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("x.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"x.bin.txt", twoEqualTilesReport("x.bin")}},
                            .pageMaps = {{"x.bin.html", "x.bin"}}}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::test
