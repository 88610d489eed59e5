/*
 * Does the size and alignment arithmetic for fresh mappings.
 */
#include "common/fresh_mapping.h"

#include <algorithm>

namespace tilesift {

namespace {

constexpr std::size_t IN_HUGE_PAGES_FROM = std::size_t{256} << 10;

}  // namespace

bool inHugePages(std::size_t bytes) {
    return bytes >= IN_HUGE_PAGES_FROM;
}

std::size_t mappedSize(std::size_t bytes, std::size_t smallPage) {
    const std::size_t unit = inHugePages(bytes) ? HUGE_PAGE : smallPage;
    // Rounds up to whole units, counting 0 bytes as 1: with 4096-byte small pages, 5000 bytes give
    // 8192.
    return (std::max<std::size_t>(bytes, 1) + unit - 1) / unit * unit;
}

std::size_t bytesBeforeHugePage(std::uintptr_t address) {
    // The outer remainder turns a full HUGE_PAGE into 0 for an aligned address.
    return (HUGE_PAGE - address % HUGE_PAGE) % HUGE_PAGE;
}

}  // namespace tilesift
