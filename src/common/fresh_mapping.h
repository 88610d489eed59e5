#pragma once

#include <cstddef>
#include <cstdint>

namespace tilesift {

// How fresh memory is mapped where the system offers huge pages (Linux's
// transparent huge pages).

// The size of a huge page, and the alignment that the system needs to back
// a mapping with them.
inline constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// Whether `bytes` bytes are mapped in huge pages: from 256 KiB on, where a
// huge page costs less to map and clear than the small pages it replaces,
// even when most of it stays unused.
bool inHugePages(std::size_t bytes);

// The size of the mapping that holds `bytes` bytes: whole huge pages where
// they are in huge pages, else whole small pages of `smallPage` bytes (at
// least one).
std::size_t mappedSize(std::size_t bytes, std::size_t smallPage);

// How many bytes from `address` on come before the next huge page's
// boundary: 0 on a boundary.
std::size_t bytesBeforeHugePage(std::uintptr_t address);

}  // namespace tilesift
