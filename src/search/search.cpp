#include "search/search.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/allocate.h"
#include "search/tile_hash.h"

namespace tilesift {

namespace {

// How far ahead of the tile being placed its slot is fetched into the
// cache, so that a table larger than the cache does not wait on memory.
// Halfway there, the tile that the slot names is fetched too.
constexpr std::size_t PREFETCH_DISTANCE = 16;

// One slot of the table of group heads: the head's number beside a tag of
// its key's hash, so that a probe looks at the head's tile only when the
// tags match. Slots that held the whole key took twice the memory, and so
// twice the pages to fault in and fill (bench/README.md, "What was done").
struct Slot {
    std::uint32_t tag;
    TileNumber headAfter;  // the head's number + 1; 0 for a free slot, so that fresh zero pages are free slots
};

// Open addressing with linear probing; at least a third of the slots stay
// free, so that probe sequences stay short.
struct HeadTable {
    std::span<Slot> slots;
};

std::size_t capacityFor(std::size_t tileCount) {
    return tileCount * 3 / 2 + 1;
}

// Where the search keeps its arrays, in one block of fresh memory that the
// lists then keep: the table of heads, the lists' starts, each tile's head
// and the lists' entries (at most one for every tile, and one spare).
struct SearchMemory {
    std::size_t tableBytes;
    std::size_t startBytes;
    std::size_t headBytes;
    std::size_t entryBytes;

    std::size_t total() const { return tableBytes + startBytes + headBytes + entryBytes; }
};

SearchMemory searchMemoryFor(std::size_t tileCount) {
    return {capacityFor(tileCount) * sizeof(Slot), (tileCount + 1) * sizeof(TileNumber), tileCount * sizeof(TileNumber),
            (tileCount + 1) * sizeof(TileNumber)};
}

// The first slot to probe for a key: the high half of its hash scaled to
// the capacity.
std::size_t homeSlot(const HeadTable& table, std::uint64_t hash) {
    return static_cast<std::size_t>((hash >> 32) * table.slots.size() >> 32);
}

// The tag of a key in its slot: the low half of its hash.
std::uint32_t tagOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash);
}

// The slot that holds the head of the group of `key`, whose hash is
// `hash`, or the free slot where that head belongs.
Slot& slotFor(HeadTable& table, const Map16Tiles& tiles, const TileKey& key, std::uint64_t hash) {
    const std::uint32_t tag = tagOf(hash);
    std::size_t slot = homeSlot(table, hash);
    while (table.slots[slot].headAfter != 0 &&
           (table.slots[slot].tag != tag ||
            keyOf(tiles, static_cast<std::size_t>(table.slots[slot].headAfter - 1)) != key)) {
        slot = slot + 1 == table.slots.size() ? 0 : slot + 1;
    }
    return table.slots[slot];
}

// For every tile t, the lowest-numbered tile equal to it (t itself when
// none comes earlier) into headOf[t]; for every head h, the number of
// later tiles equal to it into listSizes[h].
void findHeads(const Map16Tiles& tiles, const HashKey& hashKey, HeadTable& table, std::span<TileNumber> headOf,
               std::span<TileNumber> listSizes) {
    const auto count = static_cast<std::size_t>(tiles.tileCount);
    // The hashes of tile t and of the tiles after it whose slots have been
    // fetched: tile u's at hashes[u % PREFETCH_DISTANCE]. Kept rather than
    // made again when the tile's turn comes.
    std::array<std::uint64_t, PREFETCH_DISTANCE> hashes{};
    for (std::size_t u = 0; u < std::min(PREFETCH_DISTANCE, count); ++u) {
        hashes[u] = tileHash(hashKey, keyOf(tiles, u));
    }
    for (std::size_t t = 0; t < count; ++t) {
        const std::uint64_t hash = hashes[t % PREFETCH_DISTANCE];
        if (t + PREFETCH_DISTANCE < count) {
            const std::uint64_t ahead = tileHash(hashKey, keyOf(tiles, t + PREFETCH_DISTANCE));
            __builtin_prefetch(&table.slots[homeSlot(table, ahead)]);
            hashes[t % PREFETCH_DISTANCE] = ahead;
        }
        // By now the slot of the tile halfway ahead is in the cache: fetch
        // the tile it names, which that tile is compared with when the tags
        // match, so that a table larger than the cache does not wait on
        // those tiles either.
        if (t + PREFETCH_DISTANCE / 2 < count) {
            const Slot& halfway = table.slots[homeSlot(table, hashes[(t + PREFETCH_DISTANCE / 2) % PREFETCH_DISTANCE])];
            const auto named = static_cast<std::size_t>(std::max(halfway.headAfter - 1, 0));
            __builtin_prefetch(&tiles.bytes[named]);
            if (tiles.actsLikeLoaded) {
                __builtin_prefetch(&tiles.actsLike[named]);
            }
        }
        const TileKey key = keyOf(tiles, t);
        // Whether a tile repeats an earlier one is what a file with many
        // duplicates makes unpredictable, so neither case takes a branch: a
        // free slot takes the tile as its head, and rewriting a taken slot
        // with its own tag and head changes nothing.
        Slot& found = slotFor(table, tiles, key, hash);
        const TileNumber head = found.headAfter == 0 ? static_cast<TileNumber>(t) : found.headAfter - 1;
        found = Slot{tagOf(hash), head + 1};
        headOf[t] = head;
        listSizes[static_cast<std::size_t>(head)] += head != static_cast<TileNumber>(t) ? 1 : 0;
    }
}

}  // namespace

Expected<DuplicateSearch> findDuplicates(const Map16Tiles& tiles) {
    return findDuplicatesHashedWith(tiles, randomHashKey());
}

Expected<DuplicateSearch> findDuplicatesHashedWith(const Map16Tiles& tiles, const HashKey& hashKey) {
    const auto count = static_cast<std::size_t>(tiles.tileCount);
    DuplicateSearch search;
    DuplicateLists& lists = search.lists;
    lists.tileCount = static_cast<TileNumber>(count);
    const SearchMemory parts = searchMemoryFor(count);
    lists.memory = tryAllocate<std::byte>(parts.total());
    if (!lists.memory) {
        return Ending::notEnoughMemory;
    }
    std::byte* const block = lists.memory.get();
    HeadTable table{{reinterpret_cast<Slot*>(block), capacityFor(count)}};
    lists.start = reinterpret_cast<TileNumber*>(block + parts.tableBytes);
    const std::span<TileNumber> start(lists.start, count + 1);
    const std::span<TileNumber> headOf(reinterpret_cast<TileNumber*>(block + parts.tableBytes + parts.startBytes),
                                       count);
    lists.entries = reinterpret_cast<TileNumber*>(block + parts.tableBytes + parts.startBytes + parts.headBytes);

    // The size of each list h goes to start[h + 1], zero to begin with;
    // summing them up then makes start[h] the place where list h begins.
    findHeads(tiles, hashKey, table, headOf, start.subspan(1));
    for (std::size_t h = 1; h <= count; ++h) {
        search.tilesWithDuplicates += start[h] > 0 ? 1 : 0;
        start[h] += start[h - 1];
    }

    // Each duplicate goes to the next free place of its head's list, in
    // ascending tile order, so every list ends up ascending. start[h] keeps
    // that place for list h and so moves on to where the list ends, which
    // is where list h + 1 begins; moving the whole array one place on then
    // gives every list its start back. (A separate array of places, copied
    // from start, read more plainly but cost the first touch of its pages.)
    //
    // A head is written too, where its own list begins, without moving on:
    // the first entry of that list, or of a later one, writes over it, and
    // the spare slot after the lists takes what the last heads write. The
    // store without a branch keeps a file with many duplicates as fast as
    // one without: whether a tile is a duplicate is what such a file makes
    // unpredictable.
    const std::span<TileNumber> entries(lists.entries, static_cast<std::size_t>(start[count]) + 1);
    for (std::size_t t = 0; t < count; ++t) {
        const auto head = static_cast<std::size_t>(headOf[t]);
        entries[static_cast<std::size_t>(start[head])] = static_cast<TileNumber>(t);
        start[head] += head != t ? 1 : 0;
    }
    std::copy_backward(start.begin(), start.end() - 1, start.end());
    start[0] = 0;
    return search;
}

std::uint64_t searchMemory(TileNumber tileCount) {
    return searchMemoryFor(static_cast<std::size_t>(tileCount)).total() + sizeof(HashKey);
}

std::span<const TileNumber> duplicatesOf(const DuplicateLists& lists, TileNumber tile) {
    const auto t = static_cast<std::size_t>(tile);
    return {lists.entries + lists.start[t], lists.entries + lists.start[t + 1]};
}

std::span<const TileNumber> markedTiles(const DuplicateLists& lists) {
    return {lists.entries, static_cast<std::size_t>(lists.start[static_cast<std::size_t>(lists.tileCount)])};
}

}  // namespace tilesift
