/*
 * Cuts the tail by characters, not bytes, then appends the suffix to a copy.
 */
#include "common/replace_tail.h"

#include "common/characters.h"

namespace tilesift {

std::string replaceTail(std::string_view path, std::size_t count, std::string_view suffix) {
    std::string result(withoutLastCharacters(path, count));
    result += suffix;
    return result;
}

}  // namespace tilesift
