#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tilesift {

// The path without its last `count` characters, followed by `suffix`.
// Nothing checks what the replaced characters were. A path shorter than
// `count` is replaced whole, so the result is the suffix alone.
std::string replaceTail(std::string_view path, std::size_t count, std::string_view suffix);

}  // namespace tilesift
