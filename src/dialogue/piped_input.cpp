/*
 * Tells the input buffers how many raw bytes they can decode or skip now, judging by the bytes
 * passed in and `ended` alone.
 */
#include "dialogue/piped_input.h"

#include "dialogue/read_word.h"

namespace tilesift {

std::size_t pieceLength(std::string_view raw, bool ended) {
    const std::string_view window = raw.substr(0, MAX_PIECE);
    if (const std::size_t lineEnd = window.find('\n'); lineEnd != std::string_view::npos) {
        return lineEnd + 1;
    }
    if (raw.size() >= MAX_PIECE) {
        std::size_t length = window.size();
        // Backs up to just after the last separator, which stays in the piece: a window ending in
        // `a b.bin` is cut before `b`.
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
    // An empty `start` also counts as a possible mark, so the caller reads on before deciding.
    if (!ended && BYTE_ORDER_MARK.starts_with(start)) {
        return std::nullopt;
    }
    return 0;
}

}  // namespace tilesift
