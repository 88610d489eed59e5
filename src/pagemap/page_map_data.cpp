#include "pagemap/page_map_data.h"

#include <array>
#include <memory>

namespace tilesift {

namespace {

constexpr std::size_t DIGIT_BITS = 5;
constexpr std::uint32_t DIGIT_MASK = (1U << DIGIT_BITS) - 1;

// The most characters one tile takes: 31 bits of distance in digits of 5.
constexpr std::size_t MAX_DIGITS = 7;

// Text is gathered in blocks of this size before it goes to the stream.
constexpr std::size_t BLOCK_SIZE = 1 << 16;

char* writeDistance(char* out, std::uint32_t distance) {
    std::array<char, MAX_DIGITS> reversed{};
    std::size_t count = 0;
    reversed[count++] = LAST_DIGITS[distance & DIGIT_MASK];
    for (distance >>= DIGIT_BITS; distance != 0; distance >>= DIGIT_BITS) {
        reversed[count++] = MORE_DIGITS[distance & DIGIT_MASK];
    }
    while (count > 0) {
        *out++ = reversed[--count];
    }
    return out;
}

}  // namespace

void writeTileData(std::ostream& out, const DuplicateLists& lists) {
    const auto tileCount = static_cast<std::size_t>(lists.tileCount);
    // Every tile's distance back to its head, 0 where it has none: the lists
    // give each head its duplicates, the text each tile its head.
    const auto distances = std::make_unique<std::uint32_t[]>(tileCount);
    for (TileNumber head = 0; head < lists.tileCount; ++head) {
        for (const TileNumber duplicate : duplicatesOf(lists, head)) {
            distances[static_cast<std::size_t>(duplicate)] = static_cast<std::uint32_t>(duplicate - head);
        }
    }
    const auto block = std::make_unique_for_overwrite<char[]>(BLOCK_SIZE + MAX_DIGITS);
    char* end = block.get();
    for (std::size_t tile = 0; tile < tileCount && out; ++tile) {
        end = writeDistance(end, distances[tile]);
        if (end >= block.get() + BLOCK_SIZE) {
            out.write(block.get(), end - block.get());
            end = block.get();
        }
    }
    out.write(block.get(), end - block.get());
}

std::uint64_t tileDataMemory(TileNumber tileCount) {
    return static_cast<std::uint64_t>(tileCount) * sizeof(std::uint32_t) + BLOCK_SIZE + MAX_DIGITS;
}

}  // namespace tilesift
