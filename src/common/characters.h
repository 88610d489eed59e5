#pragma once

#include <cstddef>
#include <string_view>

namespace tilesift {

// Paths are UTF-8: a character is one code point, however many bytes it
// takes. Bytes that are not valid UTF-8 count as characters of their own,
// except stray continuation bytes, which belong to the character before
// (at the start of a text, to the first character).

// Whether `byte` begins a character (is not a UTF-8 continuation byte).
constexpr bool startsCharacter(unsigned char byte) {
    return (byte & 0xC0) != 0x80;
}

std::size_t characterCount(std::string_view text);

// Whether `text` is well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text);

// `text` without its last `count` characters; empty when it has no more.
std::string_view withoutLastCharacters(std::string_view text, std::size_t count);

}  // namespace tilesift
