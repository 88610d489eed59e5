#include "search/search.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "common/allocate.h"

namespace tilesift {

namespace {

// How far ahead of the tile being placed its slot is fetched into the
// cache, so that a table larger than the cache does not wait on memory.
constexpr TileNumber PREFETCH_DISTANCE = 16;

// What the search compares of a tile: its 8 bytes and, when loaded, its
// 'Acts like' value.
struct TileKey {
    std::uint64_t words;
    std::uint16_t actsLike;
};

TileKey keyOf(const Map16Tile& tile, bool actsLikeLoaded) {
    return {std::bit_cast<std::uint64_t>(tile.words), actsLikeLoaded ? tile.actsLike : std::uint16_t{0}};
}

std::uint64_t hashKey(const TileKey& key) {
    std::uint64_t hash = key.words ^ key.actsLike * 0x9E3779B97F4A7C15ull;
    // Final mix of a 64-bit hash: every input bit reaches every output bit.
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return hash;
}

// One slot of the table of group heads: the head's key beside its number,
// so that a probe never has to look at the tiles themselves.
struct Slot {
    std::uint64_t words;
    TileNumber head;  // EMPTY for a free slot
    std::uint16_t actsLike;
};

// Open addressing with linear probing; at least a third of the slots stay
// free, so that probe sequences stay short.
struct HeadTable {
    std::unique_ptr<Slot[]> slots;
    std::uint64_t capacity = 0;
};

HeadTable makeHeadTable(TileNumber tileCount) {
    HeadTable table;
    table.capacity = static_cast<std::uint64_t>(tileCount) * 3 / 2 + 1;
    table.slots = tryAllocate<Slot>(table.capacity);
    if (table.slots) {
        std::fill_n(table.slots.get(), table.capacity, Slot{0, EMPTY, 0});
    }
    return table;
}

// The first slot to probe for a key: the hash scaled to the capacity.
std::uint64_t homeSlot(const HeadTable& table, std::uint64_t hash) {
    return (hash >> 32) * table.capacity >> 32;
}

// For every tile, the lowest-numbered tile equal to it (itself when none
// comes earlier) into headOf; for every head h, the number of later tiles
// equal to it into listSizes[h]. The branches that a file with many
// duplicates makes unpredictable are left to conditional moves.
bool findHeads(const Map16Tiles& tiles, TileNumber* headOf, TileNumber* listSizes) {
    HeadTable table = makeHeadTable(tiles.tileCount);
    if (!table.slots) {
        return false;
    }
    const Map16Tile* tile = tiles.tiles.get();
    const bool actsLike = tiles.actsLikeLoaded;
    for (TileNumber t = 0; t < tiles.tileCount; ++t) {
        if (t + PREFETCH_DISTANCE < tiles.tileCount) {
            const TileKey ahead = keyOf(tile[t + PREFETCH_DISTANCE], actsLike);
            __builtin_prefetch(&table.slots[homeSlot(table, hashKey(ahead))]);
        }
        const TileKey key = keyOf(tile[t], actsLike);
        std::uint64_t slot = homeSlot(table, hashKey(key));
        while (table.slots[slot].head != EMPTY &&
               (table.slots[slot].words != key.words || table.slots[slot].actsLike != key.actsLike)) {
            slot = slot + 1 == table.capacity ? 0 : slot + 1;
        }
        // A free slot takes the tile as a new head; a slot with the same key
        // keeps its head, and rewriting the key changes nothing.
        Slot& found = table.slots[slot];
        const TileNumber head = found.head == EMPTY ? t : found.head;
        found = Slot{key.words, head, key.actsLike};
        headOf[t] = head;
        listSizes[head] += head != t;
    }
    return true;
}

}  // namespace

bool tilesEqual(const Map16Tile& a, const Map16Tile& b, bool actsLikeLoaded) {
    const TileKey keyA = keyOf(a, actsLikeLoaded);
    const TileKey keyB = keyOf(b, actsLikeLoaded);
    return keyA.words == keyB.words && keyA.actsLike == keyB.actsLike;
}

std::optional<DuplicateSearch> findDuplicates(const Map16Tiles& tiles) {
    const TileNumber tileCount = tiles.tileCount;
    const std::size_t count = static_cast<std::size_t>(tileCount);
    DuplicateSearch search;
    DuplicateLists& lists = search.lists;
    lists.tileCount = tileCount;
    // start[h + 2] first counts the list of h; the sums below then make
    // start[h + 1] the place where the list of h begins, and filling the
    // list moves that on to where it ends, which is where list h + 1 begins.
    lists.start = tryAllocate<TileNumber>(count + 2);
    std::unique_ptr<TileNumber[]> headOf = tryAllocate<TileNumber>(count);
    if (!lists.start || !headOf) {
        return std::nullopt;
    }
    std::fill_n(lists.start.get(), count + 2, 0);
    if (!findHeads(tiles, headOf.get(), lists.start.get() + 2)) {
        return std::nullopt;
    }
    for (std::size_t i = 2; i < count + 2; ++i) {
        search.tilesWithDuplicates += lists.start[i] > 0;
        lists.start[i] += lists.start[i - 1];
    }
    const TileNumber markedCount = lists.start[count + 1];
    // One slot more than the lists take: a head writes itself where its own
    // list begins without moving on, to be overwritten by a later tile.
    lists.entries = tryAllocate<TileNumber>(static_cast<std::size_t>(markedCount) + 1);
    if (!lists.entries) {
        return std::nullopt;
    }
    for (TileNumber t = 0; t < tileCount; ++t) {
        TileNumber& next = lists.start[headOf[t] + 1];
        lists.entries[next] = t;
        next += headOf[t] != t;
    }
    return search;
}

std::span<const TileNumber> duplicatesOf(const DuplicateLists& lists, TileNumber tile) {
    return {lists.entries.get() + lists.start[tile], lists.entries.get() + lists.start[tile + 1]};
}

std::span<const TileNumber> markedTiles(const DuplicateLists& lists) {
    return {lists.entries.get(), static_cast<std::size_t>(lists.start[lists.tileCount])};
}

}  // namespace tilesift
