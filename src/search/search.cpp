#include "search/search.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "common/allocate.h"

namespace tilesift {

namespace {

// How far ahead of the tile being placed the hash table is fetched into
// the cache, so that large tables do not wait on memory.
constexpr TileNumber PREFETCH_DISTANCE = 16;

std::uint64_t hashTile(const Map16Tile& tile, bool actsLikeLoaded) {
    std::uint64_t key = 0;
    for (std::uint16_t word : tile.words) {
        key = key << 16 | word;
    }
    std::uint64_t hash = key ^ (actsLikeLoaded ? tile.actsLike * 0x9E3779B97F4A7C15ull : 0);
    // Final mix of a 64-bit hash: every input bit reaches every output bit.
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return hash;
}

// Open addressing over tile numbers, with at least a third of the slots
// free so that probe sequences stay short.
struct HeadTable {
    std::unique_ptr<TileNumber[]> slots;
    std::size_t mask = 0;
};

HeadTable makeHeadTable(TileNumber tileCount) {
    const std::size_t wanted = static_cast<std::size_t>(tileCount) + static_cast<std::size_t>(tileCount) / 2;
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(wanted, 16));
    HeadTable table;
    table.slots = tryAllocate<TileNumber>(capacity);
    if (table.slots) {
        std::fill_n(table.slots.get(), capacity, EMPTY);
        table.mask = capacity - 1;
    }
    return table;
}

// For every tile, the lowest-numbered tile equal to it (itself when none
// comes earlier).
bool findHeads(const Map16Tiles& tiles, TileNumber* headOf) {
    HeadTable table = makeHeadTable(tiles.tileCount);
    if (!table.slots) {
        return false;
    }
    const Map16Tile* tile = tiles.tiles.get();
    const bool actsLike = tiles.actsLikeLoaded;
    for (TileNumber t = 0; t < tiles.tileCount; ++t) {
        if (t + PREFETCH_DISTANCE < tiles.tileCount) {
            const std::size_t ahead = hashTile(tile[t + PREFETCH_DISTANCE], actsLike) & table.mask;
            __builtin_prefetch(&table.slots[ahead]);
        }
        std::size_t slot = hashTile(tile[t], actsLike) & table.mask;
        while (table.slots[slot] != EMPTY && !tilesEqual(tile[table.slots[slot]], tile[t], actsLike)) {
            slot = (slot + 1) & table.mask;
        }
        if (table.slots[slot] == EMPTY) {
            table.slots[slot] = t;
        }
        headOf[t] = table.slots[slot];
    }
    return true;
}

}  // namespace

bool tilesEqual(const Map16Tile& a, const Map16Tile& b, bool actsLikeLoaded) {
    return a.words == b.words && (!actsLikeLoaded || a.actsLike == b.actsLike);
}

std::optional<DuplicateSearch> findDuplicates(const Map16Tiles& tiles) {
    const TileNumber tileCount = tiles.tileCount;
    const std::size_t count = static_cast<std::size_t>(tileCount);
    std::unique_ptr<TileNumber[]> headOf = tryAllocate<TileNumber>(count);
    if (!headOf || !findHeads(tiles, headOf.get())) {
        return std::nullopt;
    }

    // Counting sort of the marked tiles by their head: list t will start at
    // start[t]; each tile is placed in ascending order within its list.
    DuplicateSearch search;
    DuplicateLists& lists = search.lists;
    lists.tileCount = tileCount;
    lists.start = tryAllocate<TileNumber>(count + 1);
    if (!lists.start) {
        return std::nullopt;
    }
    std::fill_n(lists.start.get(), count + 1, 0);
    TileNumber markedCount = 0;
    for (TileNumber t = 0; t < tileCount; ++t) {
        if (headOf[t] != t) {
            ++lists.start[headOf[t] + 1];
            ++markedCount;
        }
    }
    for (TileNumber t = 0; t < tileCount; ++t) {
        if (lists.start[t + 1] > 0) {
            ++search.tilesWithDuplicates;
        }
        lists.start[t + 1] += lists.start[t];
    }
    lists.entries = tryAllocate<TileNumber>(static_cast<std::size_t>(markedCount));
    if (!lists.entries) {
        return std::nullopt;
    }
    // Fill each list through its start, which then points at its end; the
    // starts move back one list afterwards.
    for (TileNumber t = 0; t < tileCount; ++t) {
        if (headOf[t] != t) {
            lists.entries[lists.start[headOf[t]]++] = t;
        }
    }
    for (TileNumber t = tileCount; t > 0; --t) {
        lists.start[t] = lists.start[t - 1];
    }
    lists.start[0] = 0;
    return search;
}

std::span<const TileNumber> duplicatesOf(const DuplicateLists& lists, TileNumber tile) {
    return {lists.entries.get() + lists.start[tile], lists.entries.get() + lists.start[tile + 1]};
}

std::span<const TileNumber> markedTiles(const DuplicateLists& lists) {
    return {lists.entries.get(), static_cast<std::size_t>(lists.start[lists.tileCount])};
}

}  // namespace tilesift
