#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tilesift {

// The path without its last `count` characters (UTF-8 code points),
// followed by `suffix`. Nothing checks what the replaced characters were.
// A path shorter than `count` is replaced whole: the result is the suffix.
std::string replaceTail(std::string_view path, std::size_t count, std::string_view suffix);

}  // namespace tilesift
