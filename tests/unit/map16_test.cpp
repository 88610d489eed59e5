/*
 * Checks the way of a Map16 file from its size to its tiles in memory. The size gives a tile
 * count, openInput opens the file, openCompanion looks beside it for the acts-like values,
 * allocateTiles makes the room and loadTiles fills it from the two streams. The count passed to
 * allocateTiles decides how many bytes loadTiles expects, so the tests set it from the data they
 * serve. Most steps are tried alone with string streams or small temporary files, and
 * loadFromFiles joins opening, allocating and loading.
 */
#include "map16/map16.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/test_files.h"
#include "support/named_cases.h"
#include "support/outcome_names.h"
#include "support/tile_records.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name
using test::TempDir;
using test::writeFile;

// Reads from the stream's current position to its end, through the buffer iterators, so that white
// space and NUL bytes are kept. A stream not left at its start would give a shorter string.
std::string allBytes(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Held in 64 bits so that the table can compute 8 * MAX_TILES and 8 * (MAX_TILES + 1) without
// overflowing TileNumber.
constexpr std::uint64_t MAX_TILES = std::numeric_limits<TileNumber>::max();

struct SizeCase {
    std::string name;
    std::uint64_t size;
    // nullopt means the size is refused, which differs from 0, the valid count of an empty file.
    std::optional<TileNumber> tileCount;
};

class TileCountForSize : public testing::TestWithParam<SizeCase> {};

TEST_P(TileCountForSize, TakesOnlyWholeTilesThatATileNumberCanCount) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(tileCountForSize(c.size), c.tileCount) << c.size;
}

// The range has to be checked before the count is narrowed to a TileNumber. 1 << 40 bytes are 2^37
// tiles, whose low 32 bits are all 0, so a count narrowed first would look like an empty file. The
// largest multiple of eight gives 2^61 - 1 tiles, whose low 32 bits are all set and would read as
// -1.
INSTANTIATE_TEST_SUITE_P(
    Table, TileCountForSize,
    testing::Values(SizeCase{"Empty", 0, 0}, SizeCase{"OneTile", 8, 1}, SizeCase{"EightTiles", 64, 8},
                    SizeCase{"NotAWholeTile", 12, std::nullopt}, SizeCase{"LessThanATile", 7, std::nullopt},
                    SizeCase{"MostTiles", 8 * MAX_TILES, static_cast<TileNumber>(MAX_TILES)},
                    SizeCase{"OneTileTooMany", 8 * (MAX_TILES + 1), std::nullopt},
                    SizeCase{"FarTooMany", std::uint64_t{1} << 40, std::nullopt},
                    // a multiple of 8
                    SizeCase{"LargestMultipleOfEight", std::numeric_limits<std::uint64_t>::max() - 7, std::nullopt}),
    testing::PrintToStringParamName());

// With a first tile's number, the last tile's may not pass 0x7FFFFFFF.
constexpr TileNumber LARGEST = std::numeric_limits<TileNumber>::max();

struct FirstTileCase {
    std::string name;
    std::uint64_t size;
    TileNumber firstTile;
    std::optional<TileNumber> tileCount;
};

class TileCountFromAFirstTile : public testing::TestWithParam<FirstTileCase> {};

TEST_P(TileCountFromAFirstTile, KeepsTheLastTileNumberWithinATileNumber) {
    const FirstTileCase& c = GetParam();
    EXPECT_EQ(tileCountForSize(c.size, c.firstTile), c.tileCount) << c.size << " from " << c.firstTile;
}

// The last tile's number is firstTile + count - 1. A page of 0x100 tiles from 0x7FFFFF00 ends on
// 0x7FFFFFFF and fits, though firstTile + count is already 0x80000000 and would overflow a
// TileNumber. An empty file has no last tile, so it is accepted even from the largest number.
INSTANTIATE_TEST_SUITE_P(Table, TileCountFromAFirstTile,
                         testing::Values(FirstTileCase{"EmptyFromTheLargest", 0, LARGEST, 0},
                                         FirstTileCase{"OneTileFromTheLargest", 8, LARGEST, 1},
                                         FirstTileCase{"TwoTilesFromTheLargest", 16, LARGEST, std::nullopt},
                                         FirstTileCase{"TwoTilesEndingOnTheLargest", 16, LARGEST - 1, 2},
                                         FirstTileCase{"PageEndingOnTheLargest", 8 * 0x100, 0x7FFFFF00, 0x100},
                                         FirstTileCase{"PageAndOneTileBeyond", 8 * 0x101, 0x7FFFFF00, std::nullopt},
                                         FirstTileCase{"AllButTileZero", 8 * std::uint64_t{0x7FFFFFFF}, 1, 0x7FFFFFFF},
                                         FirstTileCase{"OneTileBeyondFromTwo", 8 * std::uint64_t{0x7FFFFFFF}, 2,
                                                       std::nullopt},
                                         FirstTileCase{"NotAWholeTile", 12, 0, std::nullopt}),
                         testing::PrintToStringParamName());

TEST(OpenInput, MeasuresTheFileAndReadsItFromItsStart) {
    TempDir dir;
    // The length is given because the text holds a NUL. On Windows a text stream would turn 0D 0A
    // into one byte and end at 1A, so these bytes come back whole only from a binary stream.
    const std::string bytes("\x0D\x0A\x1A\x00\xFF tiles", 11);
    writeFile(dir / "page.bin", bytes);
    writeFile(dir / "empty.bin", "");

    std::optional<InputFile> page = openInput((dir / "page.bin").string());
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->size, bytes.size());
    // Measuring must leave the stream at its start, or bytes would be missing here.
    EXPECT_EQ(allBytes(*page->bytes), bytes);

    // An empty file is a valid input of size 0, not a failure to open.
    std::optional<InputFile> empty = openInput((dir / "empty.bin").string());
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->size, 0u);
}

// Paths that name no file to read, in a folder that holds "a" (8 bytes)
// and "folder".
struct UnopenedCase {
    std::string name;
    std::string path;  // below the folder
};

class OpenInputPath : public testing::TestWithParam<UnopenedCase> {};

TEST_P(OpenInputPath, RefusesWhatOpensNoFile) {
    TempDir dir;
    // The case with a NUL in its name depends on this file: an open that stopped at the NUL would
    // find "a" and succeed.
    writeFile(dir / "a", std::string(8, 'a'));
    std::filesystem::create_directory(dir / "folder");
    const std::string path = (dir / GetParam().path).string();
    EXPECT_FALSE(openInput(path).has_value()) << path;
}

INSTANTIATE_TEST_SUITE_P(Table, OpenInputPath,
                         testing::Values(UnopenedCase{"Missing", "missing"}, UnopenedCase{"Folder", "folder"},
                                         // names "a" up to the NUL
                                         UnopenedCase{"NameWithANul", "a" + std::string(1, '\0') + "junk"}),
                         testing::PrintToStringParamName());

// A companion of the wrong size is kept open all the same, an input file
// that is not read.
struct CompanionCase {
    std::string name;
    const char* what;
    int map16Bytes;
    int companionBytes;  // -1: no companion file, -2: a folder in its place
    // Valid means the companion has a quarter of the Map16 file's bytes: 64 bytes are 8 tiles,
    // which need 16. A file of another size leaves this false while opened is true.
    bool valid;
    bool opened;
};

class OpenCompanion : public testing::TestWithParam<CompanionCase> {};

TEST_P(OpenCompanion, IsValidOnlyWithTwoBytesForEveryTile) {
    const CompanionCase& c = GetParam();
    TempDir dir;
    writeFile(dir / "page.bin", std::string(static_cast<std::size_t>(c.map16Bytes), '\0'));
    std::string companionBytes;
    for (int i = 0; i < c.companionBytes; ++i) {
        // Counting up from 1 makes each byte differ from its neighbours, so a stream that starts
        // late or skips a byte shows in the comparison. The loop does not run for the negative
        // markers.
        companionBytes += static_cast<char>(i + 1);
    }
    if (c.companionBytes >= 0) {
        writeFile(dir / "pageG.bin", companionBytes);
    } else if (c.companionBytes == -2) {
        std::filesystem::create_directory(dir / "pageG.bin");
    }
    // Only the Map16 file's path and size are passed, so the companion's name must come from the
    // path and the tile count from the size.
    const Companion companion = openCompanion((dir / "page.bin").string(), static_cast<std::uint64_t>(c.map16Bytes));
    EXPECT_EQ(companion.valid, c.valid) << c.what;
    ASSERT_EQ(companion.file.has_value(), c.opened) << c.what;
    if (companion.valid) {
        EXPECT_EQ(allBytes(*companion.file->bytes), companionBytes) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OpenCompanion,
                         testing::Values(CompanionCase{"TwoBytesATile", "two bytes a tile", 64, 16, true, true},
                                         CompanionCase{"BothEmpty", "both empty", 0, 0, true, true},
                                         CompanionCase{"OddSize", "odd size", 64, 15, false, true},
                                         CompanionCase{"TooLong", "too long", 64, 18, false, true},
                                         CompanionCase{"TooShort", "too short", 64, 14, false, true},
                                         CompanionCase{"EmptyBesideTiles", "empty beside tiles", 64, 0, false, true},
                                         CompanionCase{"Missing", "missing", 64, -1, false, false},
                                         CompanionCase{"AFolder", "a folder", 0, -2, false, false}),
                         testing::PrintToStringParamName());

// Through a stand-in that serves any path asked for with the given size.
struct DerivedCase {
    std::string name;
    const char* map16Path;
    std::uint64_t servedSize;
    // The exact paths asked for, in order. An empty list shows that a name too short is turned
    // down before the opener is called.
    std::vector<std::string> opened;
    bool valid;
};

class OpenCompanionThroughAStandIn : public testing::TestWithParam<DerivedCase> {};

TEST_P(OpenCompanionThroughAStandIn, OpensTheDerivedPathAndNeedsItsSize) {
    const DerivedCase& c = GetParam();
    std::vector<std::string> opened;
    // Copies each path into the outer list, since a string_view may not outlive the call. The
    // stream holds 4 bytes in every case, so the case that reports 6 fails on the reported size
    // alone.
    const OpenInput open = [&](std::string_view path) -> std::optional<InputFile> {
        opened.emplace_back(path);
        return InputFile{std::make_unique<std::istringstream>(std::string(4, 'x')), c.servedSize, {}};
    };
    EXPECT_EQ(openCompanion(c.map16Path, 16, open).valid, c.valid) << c.map16Path;
    EXPECT_EQ(opened, c.opened) << c.map16Path;
}

// The expected paths drop the last four characters and add G.bin, whatever those four are:
// page1.bin becomes page1G.bin, and abcd becomes G.bin. With sub/abc, four characters would take
// the slash too, so the length that counts is that of the name after the last separator.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenCompanionThroughAStandIn,
    testing::Values(DerivedCase{"BesideAWindowsPath", "C:\\work\\page1.bin", 4, {"C:\\work\\page1G.bin"}, true},
                    // the wrong size
                    DerivedCase{"OfTheWrongSize", "/work/page1.bin", 6, {"/work/page1G.bin"}, false},
                    // too short for a companion
                    DerivedCase{"NameTooShort", "abc", 4, {}, false},
                    // The file's own name too short: the companion path would leave its folder.
                    DerivedCase{"FileNameTooShort", "sub/abc", 4, {}, false},
                    DerivedCase{"FileNameLongEnough", "sub/abcd", 4, {"sub/G.bin"}, true}),
    testing::PrintToStringParamName());

struct AllocationCase {
    std::string name;
    TileNumber count;
    bool actsLike;
};

class AllocateTiles : public testing::TestWithParam<AllocationCase> {};

TEST_P(AllocateTiles, GivesRoomForTheTilesAndRecordsWhetherActsLikeIsLoaded) {
    const auto& [name, count, actsLike] = GetParam();
    const Expected<Map16Tiles> tiles = allocateTiles(count, actsLike);
    ASSERT_TRUE(tiles) << count;
    EXPECT_EQ(tiles->tileCount, count);
    // Without acts-like values the pointer stays null, so code that reads them has to look at
    // actsLikeLoaded or the pointer first.
    EXPECT_EQ(tiles->actsLike != nullptr, actsLike);
    EXPECT_EQ(tiles->actsLikeLoaded, actsLike);
}

INSTANTIATE_TEST_SUITE_P(Table, AllocateTiles,
                         testing::Values(AllocationCase{"None", 0, false}, AllocationCase{"ThreeWithActsLike", 3, true},
                                         AllocationCase{"ManyWithoutActsLike", 5000, false}),
                         testing::PrintToStringParamName());

// The tiles of a Map16 file and, when `actsLike` is given, a companion.
Map16Tiles load(const std::string& map16, const std::optional<std::string>& actsLike) {
    std::istringstream map16File(map16);
    std::istringstream actsLikeFile(actsLike.value_or(""));
    Map16Tiles tiles = std::move(*allocateTiles(static_cast<TileNumber>(map16.size() / 8), actsLike.has_value()));
    EXPECT_TRUE(loadTiles(map16File, &actsLikeFile, tiles));
    return tiles;
}

TEST(LoadTiles, ReadsEveryByteAsStored) {
    // Bytes a text stream would translate or stop at, then a tile after them.
    const std::string map16 = std::string("\x0D\x0A\x1A\x00\x0A\x0D\xFF\x1A", 8) + "\x01\x02\x03\x04\x05\x06\x07\x08";
    // Two bytes make one value, low byte first: 0D 0A is 0x0A0D, and 25 01 is 0x0125. The length 4
    // keeps the final NUL, which is the high byte of 0x00FF.
    const Map16Tiles tiles = load(map16, std::string("\x25\x01\xFF\x00", 4));

    ASSERT_EQ(tiles.tileCount, 2);
    EXPECT_EQ(test::tileAt(tiles, 0).words, (std::array<std::uint16_t, 4>{0x0A0D, 0x001A, 0x0D0A, 0x1AFF}));
    EXPECT_EQ(test::tileAt(tiles, 1).words, (std::array<std::uint16_t, 4>{0x0201, 0x0403, 0x0605, 0x0807}));
    EXPECT_EQ(test::tileAt(tiles, 0).actsLike, 0x0125);
    EXPECT_EQ(test::tileAt(tiles, 1).actsLike, 0x00FF);
}

TEST(LoadTiles, LeavesTheCompanionUnreadWithoutActsLike) {
    std::istringstream map16File(test::map16Bytes({1, 2}));
    std::istringstream companion("\x25\x01\x30\x01");
    // With false there is no room for acts-like values, so a companion stream that is passed must
    // not be read into the tiles.
    Map16Tiles tiles = std::move(*allocateTiles(2, false));
    ASSERT_TRUE(loadTiles(map16File, &companion, tiles));
    EXPECT_EQ(test::tileAt(tiles, 1).words[0], 2);
    EXPECT_EQ(test::tileAt(tiles, 0).actsLike, 0);
    EXPECT_EQ(test::tileAt(tiles, 1).actsLike, 0);
    // Position 0 shows that the companion was not touched, which the zero values above could not
    // prove alone.
    EXPECT_EQ(companion.tellg(), 0);
}

// The tiles of a Map16 file and its companion, read from files of their
// own through openInput: its read buffer hands out what it has read ahead.
Map16Tiles loadFromFiles(const std::string& map16, const std::string& actsLike) {
    TempDir dir;
    writeFile(dir / "page.bin", map16);
    writeFile(dir / "pageG.bin", actsLike);
    // Declared after dir, so both inputs are destroyed before the folder is; Windows does not
    // normally delete a file that is still open.
    std::optional<InputFile> map16File = openInput((dir / "page.bin").string());
    std::optional<InputFile> actsLikeFile = openInput((dir / "pageG.bin").string());
    Map16Tiles tiles = std::move(*allocateTiles(static_cast<TileNumber>(map16.size() / 8), true));
    // The checks come first in the chain, so a file that did not open fails the expectation and is
    // not dereferenced.
    EXPECT_TRUE(map16File && actsLikeFile && loadTiles(*map16File->bytes, actsLikeFile->bytes.get(), tiles));
    return tiles;
}

// 10000 tiles, 80,000 bytes: more than the read buffer holds, and every
// tile's values its own.
struct WayCase {
    std::string name;
    const char* what;
    Map16Tiles (*load)(const std::string& map16, const std::string& actsLike);
};

class LoadTilesLargerThanOneBlock : public testing::TestWithParam<WayCase> {};

TEST_P(LoadTilesLargerThanOneBlock, ReadsFilesLargerThanOneBlock) {
    std::vector<std::uint16_t> words;
    for (int i = 0; i < 10000; ++i) {
        // The products pass 16 bits and wrap: 9999 * 7 is 69993, stored as 4457. They still differ
        // from one another, because 7 is odd and there are fewer than 65536 of them. A block read
        // twice or put in the wrong place therefore gives a wrong value.
        words.push_back(static_cast<std::uint16_t>(i * 7));
    }
    const WayCase& way = GetParam();
    const Map16Tiles tiles = way.load(test::map16Bytes(words), test::actsLikeBytes(words));
    ASSERT_EQ(tiles.tileCount, 10000) << way.what;
    for (TileNumber t = 0; t < tiles.tileCount; ++t) {
        // The last word of each tile is compared, so a tile that was filled only in part is
        // noticed. An ASSERT ends the test at the first wrong tile instead of reporting thousands.
        ASSERT_EQ(test::tileAt(tiles, static_cast<std::size_t>(t)).words[3], words[static_cast<std::size_t>(t)])
            << way.what << ", tile " << t;
        ASSERT_EQ(test::tileAt(tiles, static_cast<std::size_t>(t)).actsLike, words[static_cast<std::size_t>(t)])
            << way.what << ", tile " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LoadTilesLargerThanOneBlock,
                         testing::Values(WayCase{"FromStringStreams", "from string streams",
                                                 [](const std::string& map16, const std::string& actsLike) {
                                                     // load takes its companion as an optional and so
                                                     // does not match the function pointer. The lambda
                                                     // bridges the two, and the string it passes makes
                                                     // the acts-like values part of the load.
                                                     return load(map16, actsLike);
                                                 }},
                                         WayCase{"FromFilesThroughOpenInput", "from files through openInput",
                                                 loadFromFiles}),
                         testing::PrintToStringParamName());

struct CutShortCase {
    std::string name;
    const char* what;
    std::string map16;
    std::optional<std::string> actsLike;  // nullopt: no companion stream at all
    bool actsLikeLoaded;
};

class LoadTilesCutShort : public testing::TestWithParam<CutShortCase> {};

TEST_P(LoadTilesCutShort, FailsWhenAFileDeliversLessThanItsSizePromised) {
    const CutShortCase& c = GetParam();
    std::istringstream map16File(c.map16);
    std::istringstream actsLikeFile(c.actsLike.value_or(""));
    // Rounds up so that more is promised than the stream holds: 12 bytes give 2 tiles, which need
    // 16. Rounded down it would be 1 tile, and loading would succeed.
    Map16Tiles tiles = std::move(*allocateTiles(static_cast<TileNumber>((c.map16.size() + 7) / 8), c.actsLikeLoaded));
    // The null pointer stands for a companion that is absent altogether, as opposed to an empty
    // stream.
    const Expected<Done> loaded = loadTiles(map16File, c.actsLike ? &actsLikeFile : nullptr, tiles);
    ASSERT_FALSE(loaded) << c.what;
    EXPECT_EQ(loaded.ending(), Outcome{Ending::readCutShort}) << c.what;
}

// The long file has 39999 bytes for 5000 tiles, so the shortage appears only at the very end. The
// short companion has 3 of the 4 bytes its 2 tiles need. No companion at all ends the same way
// when acts-like values are due, with readCutShort and not with tiles left at zero.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadTilesCutShort,
    testing::Values(CutShortCase{"ShortMap16File", "a short Map16 file", std::string(12, 'x'), std::string(), false},
                    CutShortCase{"LongMap16FileOneByteShort", "a long Map16 file one byte short",
                                 std::string(8 * 5000 - 1, 'x'), std::string(), false},
                    CutShortCase{"ShortCompanion", "a short companion", std::string(16, 'x'),
                                 std::string("\x01\x02\x03"), true},
                    CutShortCase{"NoCompanion", "no companion", std::string(16, 'x'), std::nullopt, true}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
