#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tilesift::fuzz {

// The fuzzers' own reading of UTF-8: a character is every byte that is not
// a continuation byte (10xxxxxx).
std::size_t charactersIn(std::string_view text);

// `text` with bytes other than printable ASCII as \xNN, cut after `limit`
// bytes, for messages.
std::string shown(std::string_view text, std::size_t limit = 80);

}  // namespace tilesift::fuzz
