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
        while (length > 0 && !isWordSeparator(window[length - 1])) {
            --length;
        }
        return length > 0 ? length : window.size();
    }
    return ended ? raw.size() : 0;
}

}  // namespace tilesift
