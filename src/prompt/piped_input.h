#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <streambuf>
#include <string>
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

// Reads up to `count` bytes of the input into `bytes`: how many it read, 0
// at the end of the input or on a read error.
using ReadInput = std::function<std::size_t(char* bytes, std::size_t count)>;

// Turns a piece of the input into UTF-8.
using DecodePiece = std::function<std::string(std::string_view piece)>;

// Input from a pipe, a file or a terminal as the prompt reads it, without a
// byte-order mark at its very start. Without `decode` the bytes are handed
// on as they are read, UTF-8 already; with it, a piece at a time (see
// pieceLength), each decoded.
class PipedInput : public std::streambuf {
public:
    PipedInput(ReadInput read, DecodePiece decode);

protected:
    int_type underflow() override;

private:
    void readMore();

    ReadInput read_;
    DecodePiece decode_;
    std::string raw_;   // read, not yet handed on
    std::string text_;  // handed on through the get area
    bool atStart_ = true;
    bool ended_ = false;
};

}  // namespace tilesift
