#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tilesift {

// Input from a pipe or a file is decoded a piece at a time, a piece being
// a line. A line longer than this is cut after its last separator, or here
// when it has none (inside a word far longer than any path the tool takes).
inline constexpr std::size_t MAX_PIECE = 4096;

// The length of the next piece of `raw`, the input read and not yet
// decoded; 0 when more input is needed first. `ended` says that no more
// input will come. Separators never stand inside a character of UTF-8 or
// of a code page, so a piece never cuts one in two.
std::size_t pieceLength(std::string_view raw, bool ended);

// The UTF-8 byte-order mark that some editors and shells write at the
// start of a text file; at the start of the input it is no part of a path.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// How many bytes at the very start of the input, of which `start` has been
// read, are a byte-order mark: its length or 0. nullopt when `start` could
// still become one and more input may come (`ended` is false).
std::optional<std::size_t> byteOrderMarkLength(std::string_view start, bool ended);

}  // namespace tilesift
