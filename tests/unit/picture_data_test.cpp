#include "pagemap/picture_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "search/search.h"
#include "support/made_inputs.h"
#include "support/named_cases.h"
#include "support/tile_records.h"

namespace tilesift {
namespace {

using test::Map16Tile;
using test::PrintTo;
using test::randomDumps;
using test::randomTiles;

// The text read back as picture_data.h describes it: 5 digits for every 4
// bytes, the most significant first; empty, with `error` set, where the
// text breaks that.
struct Decoded {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

Decoded decode(std::string_view text) {
    std::array<int, 256> value{};
    value.fill(-1);
    for (std::size_t i = 0; i < PICTURE_DIGITS.size(); ++i) {
        value[static_cast<unsigned char>(PICTURE_DIGITS[i])] = static_cast<int>(i);
    }
    Decoded decoded;
    if (text.size() % 5 != 0) {
        decoded.error = "a length of " + std::to_string(text.size()) + ", no multiple of 5";
        return decoded;
    }
    for (std::size_t at = 0; at < text.size(); at += 5) {
        std::uint64_t number = 0;
        for (std::size_t i = at; i < at + 5; ++i) {
            const int digit = value[static_cast<unsigned char>(text[i])];
            if (digit < 0) {
                decoded.error = "no digit at character " + std::to_string(i);
                return decoded;
            }
            number = number * 85 + static_cast<std::uint64_t>(digit);
        }
        if (number > 0xFFFFFFFF) {
            decoded.error = "more than 4 bytes at character " + std::to_string(at);
            return decoded;
        }
        for (int shift = 24; shift >= 0; shift -= 8) {
            decoded.bytes.push_back(static_cast<std::uint8_t>(number >> shift));
        }
    }
    return decoded;
}

// What the page must carry of `tiles`: the colours of palette rows 0-7, the
// video memory of 8x8 tiles 0x000-0x3FF, then the bytes of each tile that
// no earlier tile equals (words and, when loaded, 'Acts like' value), low
// byte of each word first.
std::vector<std::uint8_t> expectedBytes(const Dumps& dumps, const std::vector<Map16Tile>& tiles, bool actsLikeLoaded) {
    std::vector<std::uint8_t> bytes(dumps.colours.begin(), dumps.colours.begin() + 256);
    bytes.insert(bytes.end(), dumps.videoMemory.begin(), dumps.videoMemory.begin() + 32768);
    std::map<std::tuple<std::array<std::uint16_t, 4>, std::uint16_t>, bool> seen;
    for (const Map16Tile& tile : tiles) {
        if (seen.emplace(std::make_tuple(tile.words, actsLikeLoaded ? tile.actsLike : 0), true).second) {
            for (const std::uint16_t word : tile.words) {
                bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(word >> 8));
            }
        }
    }
    return bytes;
}

struct PictureDataCase {
    std::string name;
    std::vector<Map16Tile> tiles;
    bool actsLikeLoaded = false;
};

class PictureData : public testing::TestWithParam<PictureDataCase> {};

TEST_P(PictureData, ReadsBackAsTheDumpsAndTheWordsOfEachTileThatDuplicatesNone) {
    const PictureDataCase& param = GetParam();
    const Dumps dumps = randomDumps(11);
    const Map16Tiles tiles = test::tilesOf(param.tiles, param.actsLikeLoaded);
    const Expected<DuplicateSearch> search = findDuplicates(tiles);
    ASSERT_TRUE(search);
    std::ostringstream text;
    writePictureData(text, dumps, tiles, search->lists);

    const Decoded decoded = decode(text.str());
    ASSERT_EQ(decoded.error, "");
    const std::vector<std::uint8_t> expected = expectedBytes(dumps, param.tiles, param.actsLikeLoaded);
    ASSERT_EQ(decoded.bytes.size(), expected.size());
    std::size_t firstDifference = 0;
    while (firstDifference < expected.size() && decoded.bytes[firstDifference] == expected[firstDifference]) {
        ++firstDifference;
    }
    EXPECT_EQ(firstDifference, expected.size()) << "the bytes differ first at byte " << firstDifference;
}

// Tiles with equal bytes that act differently each carry their words; the
// largest byte values in every digit position (all 0xFF) and the least.
INSTANTIATE_TEST_SUITE_P(
    PageMap, PictureData,
    testing::Values(
        PictureDataCase{"HalfCopies", randomTiles(600, 3, 0.5, 0)},
        PictureDataCase{"HalfCopiesActingDifferently", randomTiles(700, 2, 0.5, 3), true},
        PictureDataCase{"AllOneGroupOfAllOnes", std::vector<Map16Tile>(300, {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0})},
        PictureDataCase{"ZerosAndOnes", {{{0, 0, 0, 0}, 0}, {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0}, {{0, 0, 0, 0}, 0}}},
        PictureDataCase{"HalfCopiesOf2To16", randomTiles(std::size_t{1} << 16, 4, 0.5, 0)}),
    testing::PrintToStringParamName());

// What the format promises of its digits: 85, none twice, printable, and
// none that HTML or a script's string gives a meaning to.
TEST(PictureDataDigits, AreDistinctPrintableAndMeanNothingToHtml) {
    EXPECT_EQ(PICTURE_DIGITS.size(), 85U);
    for (std::size_t i = 0; i < PICTURE_DIGITS.size(); ++i) {
        const char digit = PICTURE_DIGITS[i];
        EXPECT_EQ(PICTURE_DIGITS.find(digit), i) << "'" << digit << "' is a digit twice";
        EXPECT_TRUE(digit > ' ' && digit <= '~') << "digit " << i << " is not printable";
        EXPECT_EQ(std::string_view("&<>\"'\\`{}").find(digit), std::string_view::npos) << "'" << digit << "'";
    }
}

}  // namespace
}  // namespace tilesift
