#include "common/characters.h"

namespace tilesift {

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += startsCharacter(static_cast<unsigned char>(c)) ? 1 : 0;
    }
    return count;
}

std::string_view withoutLastCharacters(std::string_view text, std::size_t count) {
    std::size_t end = text.size();
    for (; count > 0 && end > 0; --count) {
        do {
            --end;
        } while (end > 0 && !startsCharacter(static_cast<unsigned char>(text[end])));
    }
    // Continuation bytes before the first character belong to it: they do
    // not stay behind on their own.
    if (end < text.size() && characterCount(text.substr(0, end)) == 0) {
        end = 0;
    }
    return text.substr(0, end);
}

}  // namespace tilesift
