/*
 * Checks the Map16 input code from the size of a file to the tiles in memory, using small files in
 * temporary folders and string streams. The first tests settle which sizes and paths count as
 * input, the next how a companion file is found beside a Map16 file and matched to it by size. The
 * loading tests then allocate tiles for a count before reading into them, since the count sets how
 * many bytes each stream must deliver.
 */
#include "map16/map16.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "test_files.h"

namespace tilesift {
namespace {

using test::TempDir;
using test::writeFile;

TEST(TileCountForSize, TakesOnlyWholeTilesThatATileNumberCanCount) {
    // Held in 64 bits, so that 8 * (maxTiles + 1) below goes one tile past the limit without
    // overflowing.
    constexpr std::int64_t maxTiles = std::numeric_limits<TileNumber>::max();
    struct Case {
        std::int64_t size;
        std::optional<TileNumber> tileCount;
    };
    const Case cases[] = {
        {0, 0},
        {8, 1},
        {64, 8},
        {12, std::nullopt},
        {7, std::nullopt},
        {-1, std::nullopt},  // size unknown
        {8 * maxTiles, static_cast<TileNumber>(maxTiles)},
        {8 * (maxTiles + 1), std::nullopt},
        {std::int64_t{1} << 40, std::nullopt},
    };
    // 12 bytes are a tile and a half, hence no count. 2^40 bytes are whole tiles, but 2^37 of
    // them: cut to 32 bits before the range check, that count would pass as 0.
    for (const Case& c : cases) {
        EXPECT_EQ(tileCountForSize(c.size), c.tileCount) << c.size;
    }
}

TEST(IsMap16File, AcceptsFilesOfWholeTilesOnly) {
    TempDir dir;
    writeFile(dir / "empty.bin", "");
    writeFile(dir / "eight.bin", std::string(64, '\x01'));
    writeFile(dir / "twelve.bin", std::string(12, '\x01'));
    std::filesystem::create_directory(dir / "folder.bin");

    // An empty file is a Map16 file of zero tiles, unlike a missing one.
    EXPECT_TRUE(isMap16File((dir / "empty.bin").string()));
    EXPECT_TRUE(isMap16File((dir / "eight.bin").string()));
    EXPECT_FALSE(isMap16File((dir / "twelve.bin").string()));
    EXPECT_FALSE(isMap16File((dir / "missing.bin").string()));
    EXPECT_FALSE(isMap16File((dir / "folder.bin").string()));
}

TEST(OpenInput, RefusesFoldersAndNamesWithANulByte) {
    TempDir dir;
    writeFile(dir / "a", std::string(8, 'a'));
    std::filesystem::create_directory(dir / "folder");

    EXPECT_TRUE(openInput((dir / "a").string()).is_open());
    EXPECT_FALSE(openInput((dir / "folder").string()).is_open());
    // Read as a C string, this name would end at the NUL and open the existing file "a". The NUL
    // is appended as a string of length 1 because a literal "\0junk" would append nothing.
    EXPECT_FALSE(openInput((dir / "a").string() + std::string(1, '\0') + "junk").is_open());
}

TEST(FileSize, MeasuresAndRewinds) {
    std::istringstream file(std::string(24, 'x'));
    // Moves off the start, so that a size counted from the current position would be 23 and a
    // missing rewind would show below.
    file.get();
    EXPECT_EQ(fileSize(file), 24);
    EXPECT_EQ(file.tellg(), 0);
}

// The cut goes by length, not by a dot: "abcd" loses everything and leaves "G.bin", while three
// characters are too few and give no path.
TEST(CompanionPath, ReplacesTheLastFourCharacters) {
    EXPECT_EQ(companionPath("C:\\maps\\grass.bin"), "C:\\maps\\grassG.bin");
    EXPECT_EQ(companionPath("tiles.dat"), "tilesG.bin");
    EXPECT_EQ(companionPath("abcd"), "G.bin");
    EXPECT_EQ(companionPath("abc"), std::nullopt);
}

TEST(OpenCompanion, IsValidOnlyWithTwoBytesForEveryTile) {
    struct Case {
        const char* what;
        int map16Bytes;
        int companionBytes;  // -1: no companion file
        bool valid;
    };
    const Case cases[] = {
        {"two bytes a tile", 64, 16, true},
        {"both empty", 0, 0, true},
        {"odd size", 64, 15, false},
        {"too long", 64, 18, false},
        {"too short", 64, 14, false},
        {"empty beside tiles", 64, 0, false},
        {"missing", 64, -1, false},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that "missing" can't find the companion of an earlier
        // one.
        TempDir dir;
        writeFile(dir / "page.bin", std::string(static_cast<std::size_t>(c.map16Bytes), '\0'));
        if (c.companionBytes >= 0) {
            writeFile(dir / "pageG.bin", std::string(static_cast<std::size_t>(c.companionBytes), '\0'));
        }
        std::ifstream map16File = openInput((dir / "page.bin").string());
        Companion companion = openCompanion((dir / "page.bin").string(), map16File);
        EXPECT_EQ(companion.valid, c.valid) << c.what;
        // A companion of the wrong size is still opened: found and valid are separate answers. 64
        // bytes are 8 tiles and call for exactly 16 companion bytes.
        EXPECT_EQ(companion.file.is_open(), c.companionBytes >= 0) << c.what;
        EXPECT_EQ(map16File.tellg(), 0) << c.what;
    }
}

TEST(OpenCompanion, CountsAFolderAsNotFound) {
    TempDir dir;
    // Zero tiles need zero companion bytes, so only its being a folder can make this companion
    // invalid.
    writeFile(dir / "page.bin", "");
    std::filesystem::create_directory(dir / "pageG.bin");
    std::ifstream map16File = openInput((dir / "page.bin").string());
    Companion companion = openCompanion((dir / "page.bin").string(), map16File);
    EXPECT_FALSE(companion.valid);
    EXPECT_FALSE(companion.file.is_open());
}

// Takes the tile count from the Map16 bytes, so it can't ask for more tiles than they fill;
// `loaded` receives the result of the read.
Map16Tiles load(const std::string& map16, const std::string& actsLike, bool actsLikeLoaded, bool* loaded) {
    std::istringstream map16File(map16);
    std::istringstream actsLikeFile(actsLike);
    Map16Tiles tiles = allocateTiles(static_cast<TileNumber>(map16.size() / 8), actsLikeLoaded);
    *loaded = loadTiles(map16File, actsLikeFile, tiles);
    return tiles;
}

TEST(LoadTiles, ReadsEveryByteAsStored) {
    // Bytes a text stream would translate or stop at, then a tile after them.
    const std::string map16 = std::string("\x0D\x0A\x1A\x00\x0A\x0D\xFF\x1A", 8) + "\x01\x02\x03\x04\x05\x06\x07\x08";
    bool loaded = false;
    Map16Tiles tiles = load(map16, std::string("\x25\x01\xFF\x00", 4), true, &loaded);

    ASSERT_TRUE(loaded);
    ASSERT_EQ(tiles.tileCount, 2);
    // Words are stored low byte first: 0D 0A becomes 0x0A0D. The lengths given with the literals
    // keep their zero bytes.
    EXPECT_EQ(tiles.tiles[0].words, (std::array<std::uint16_t, 4>{0x0A0D, 0x001A, 0x0D0A, 0x1AFF}));
    EXPECT_EQ(tiles.tiles[1].words, (std::array<std::uint16_t, 4>{0x0201, 0x0403, 0x0605, 0x0807}));
    EXPECT_EQ(tiles.tiles[0].actsLike, 0x0125);
    EXPECT_EQ(tiles.tiles[1].actsLike, 0x00FF);
}

TEST(LoadTiles, LeavesTheCompanionUnreadWithoutActsLike) {
    bool loaded = false;
    // The companion stream is empty, so any attempt to read it would fail the load.
    Map16Tiles tiles = load(test::map16Bytes({1, 2}), "", false, &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(tiles.tiles[1].words[0], 2);
    EXPECT_EQ(tiles.tiles[1].actsLike, 0);
}

TEST(LoadTiles, ReadsFilesLargerThanOneBlock) {
    std::vector<std::uint16_t> words;
    for (int i = 0; i < 10000; ++i) {
        // Passes 65535 and wraps, 9363 * 7 = 65541 becoming 5, yet no two of the 10000 values are
        // equal, so a block put in the wrong place shows.
        words.push_back(static_cast<std::uint16_t>(i * 7));
    }
    bool loaded = false;
    Map16Tiles tiles = load(test::map16Bytes(words), test::actsLikeBytes(words), true, &loaded);
    ASSERT_TRUE(loaded);
    for (TileNumber t = 0; t < tiles.tileCount; ++t) {
        ASSERT_EQ(tiles.tiles[t].words[3], words[static_cast<std::size_t>(t)]) << t;
        ASSERT_EQ(tiles.tiles[t].actsLike, words[static_cast<std::size_t>(t)]) << t;
    }
}

TEST(LoadTiles, FailsWhenAFileDeliversLessThanItsSizePromised) {
    std::istringstream shortMap16(std::string(12, 'x'));
    std::istringstream noActsLike;
    // Allocated by hand, as load() would count 12 / 8 = 1 tile and find enough bytes. Below, the
    // Map16 bytes suffice and the companion has 3 of the 4 it needs.
    Map16Tiles twoTiles = allocateTiles(2, false);
    EXPECT_FALSE(loadTiles(shortMap16, noActsLike, twoTiles));

    std::istringstream map16(std::string(16, 'x'));
    std::istringstream shortActsLike("\x01\x02\x03");
    Map16Tiles withActsLike = allocateTiles(2, true);
    EXPECT_FALSE(loadTiles(map16, shortActsLike, withActsLike));
}

}  // namespace
}  // namespace tilesift
