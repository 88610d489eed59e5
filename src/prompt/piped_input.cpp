/*
 * Feeds a stream from a read callback. underflow gathers raw bytes through readMore, drops a
 * byte-order mark once at the start, then moves one piece at a time from `raw_` to `text_`, which
 * backs the get area. `ended_` tells both length functions to stop waiting for more.
 */
#include "prompt/piped_input.h"

#include <array>
#include <utility>

#include "prompt/read_word.h"

namespace tilesift {

std::size_t pieceLength(std::string_view raw, bool ended) {
    const std::string_view window = raw.substr(0, MAX_PIECE);
    if (const std::size_t lineEnd = window.find('\n'); lineEnd != std::string_view::npos) {
        return lineEnd + 1;
    }
    if (raw.size() >= MAX_PIECE) {
        std::size_t length = window.size();
        // With the last separator at index 4000 of a full window, the piece is 4001 bytes long.
        while (length > 0 && !isWordSeparator(window[length - 1])) {
            --length;
        }
        return length > 0 ? length : window.size();
    }
    return ended ? raw.size() : 0;
}

std::optional<std::size_t> byteOrderMarkLength(std::string_view start, bool ended) {
    if (start.starts_with(BYTE_ORDER_MARK)) {
        return BYTE_ORDER_MARK.size();
    }
    // An empty `start` is a prefix of the mark too, so nothing is decided before the first read.
    if (!ended && BYTE_ORDER_MARK.starts_with(start)) {
        return std::nullopt;
    }
    return 0;
}

PipedInput::PipedInput(ReadInput read, DecodePiece decode) : read_(std::move(read)), decode_(std::move(decode)) {}

PipedInput::int_type PipedInput::underflow() {
    // Loops because a decoded piece may be empty, and a character can be returned only from a
    // filled get area.
    while (gptr() == egptr()) {
        if (atStart_) {
            // A file saved as "UTF-8 with BOM" begins with a byte-order mark.
            const std::optional<std::size_t> mark = byteOrderMarkLength(raw_, ended_);
            if (!mark) {
                readMore();
                continue;
            }
            raw_.erase(0, *mark);
            atStart_ = false;
        }
        const std::size_t length = decode_ ? pieceLength(raw_, ended_) : raw_.size();
        if (length > 0) {
            const std::string_view piece = std::string_view(raw_).substr(0, length);
            text_ = decode_ ? decode_(piece) : std::string(piece);
            // `piece` views `raw_`, so it is erased only after `text_` has its own copy.
            raw_.erase(0, length);
            setg(text_.data(), text_.data(), text_.data() + text_.size());
        } else if (ended_) {
            return traits_type::eof();
        } else {
            readMore();
        }
    }
    return traits_type::to_int_type(*gptr());
}

void PipedInput::readMore() {
    std::array<char, MAX_PIECE> bytes{};
    const std::size_t count = read_(bytes.data(), bytes.size());
    ended_ = count == 0;
    raw_.append(bytes.data(), count);
}

}  // namespace tilesift
