/*
 * Turns the picture bytes into base-85 text on a stream. writePictureData first marks the
 * duplicate tiles, then sends colours, video memory and the remaining tiles through one
 * DigitWriter, which turns each 4-byte group into 5 characters in a block and writes the block out
 * when full. The order of these calls is the order of the text.
 */
#include "pagemap/picture_data.h"

#include <array>
#include <memory>
#include <span>

namespace tilesift {

namespace {

// Five digits can hold any 4 bytes because 85^5 = 4437053125 is more than 2^32 = 4294967296.
static_assert(PICTURE_DIGITS.size() == 85);

constexpr std::size_t GROUP_BYTES = 4;
constexpr std::size_t GROUP_DIGITS = 5;

// Digits are gathered in blocks of this many groups before they go to the
// stream.
constexpr std::size_t BLOCK_GROUPS = 1 << 13;

// Base-85 digits of 4 bytes at a time, gathered and written in blocks.
class DigitWriter {
public:
    explicit DigitWriter(std::ostream& out) : out_(out) {}
    DigitWriter(const DigitWriter&) = delete;
    DigitWriter& operator=(const DigitWriter&) = delete;
    // Writes the last, partly filled block; without this the end of the text would be lost.
    ~DigitWriter() { flush(); }

    // Writes `bytes`, a whole number of groups.
    void write(std::span<const std::uint8_t> bytes) {
        for (std::size_t i = 0; i + GROUP_BYTES <= bytes.size(); i += GROUP_BYTES) {
            writeGroup(bytes.subspan(i, GROUP_BYTES));
        }
    }

    void writeGroup(std::span<const std::uint8_t> group) {
        std::uint32_t value = 0;
        for (const std::uint8_t byte : group) {
            value = value << 8 | byte;
        }
        // Division yields the least significant digit first, so the group is filled from its end:
        // bytes 0, 0, 1, 0 make 256 = 3 * 85 + 1, written as "!!!%#".
        for (std::size_t digit = GROUP_DIGITS; digit-- > 0;) {
            block_[used_ + digit] = PICTURE_DIGITS[value % PICTURE_DIGITS.size()];
            value /= static_cast<std::uint32_t>(PICTURE_DIGITS.size());
        }
        used_ += GROUP_DIGITS;
        // The block size is a multiple of GROUP_DIGITS, so `used_` meets it exactly and no group
        // straddles two blocks.
        if (used_ == block_.size()) {
            flush();
        }
    }

    void flush() {
        out_.write(block_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }

private:
    std::ostream& out_;
    std::array<char, BLOCK_GROUPS * GROUP_DIGITS> block_{};
    std::size_t used_ = 0;
};

}  // namespace

void writePictureData(std::ostream& out, const Dumps& dumps, const Map16Tiles& tiles, const DuplicateLists& lists) {
    const auto tileCount = static_cast<std::size_t>(tiles.tileCount);
    // Which tiles duplicate an earlier one: their bytes are their head's.
    const auto duplicate = std::make_unique<bool[]>(tileCount);
    for (const TileNumber tile : markedTiles(lists)) {
        duplicate[static_cast<std::size_t>(tile)] = true;
    }
    DigitWriter digits(out);
    digits.write(std::span(dumps.colours).first(PICTURE_COLOUR_BYTES));
    digits.write(std::span(dumps.videoMemory).first(PICTURE_VIDEO_MEMORY_BYTES));
    // A failed stream ends the loop early; the caller learns of it from the state of `out`.
    for (std::size_t tile = 0; tile < tileCount && out; ++tile) {
        if (duplicate[tile]) {
            continue;
        }
        const std::uint64_t word = tiles.bytes[tile];
        for (std::size_t half = 0; half < 2; ++half) {
            std::array<std::uint8_t, GROUP_BYTES> group{};
            for (std::size_t i = 0; i < GROUP_BYTES; ++i) {
                // Takes the word's lowest byte first: half 0 shifts by 0 to 24, half 1 by 32 to
                // 56.
                group[i] = static_cast<std::uint8_t>(word >> (8 * (half * GROUP_BYTES + i)));
            }
            digits.writeGroup(group);
        }
    }
}

std::uint64_t pictureDataMemory(TileNumber tileCount) {
    return static_cast<std::uint64_t>(tileCount) * sizeof(bool);
}

}  // namespace tilesift
