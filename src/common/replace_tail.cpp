#include "common/replace_tail.h"

#include <algorithm>

namespace tilesift {

std::string replaceTail(std::string_view path, std::size_t count, std::string_view suffix) {
    std::string result(path.substr(0, path.size() - std::min(count, path.size())));
    result += suffix;
    return result;
}

}  // namespace tilesift
