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

// What the bytes at the start of a text are as UTF-8.
enum class Utf8Kind {
    whole,     // a well-formed sequence: one character
    cutShort,  // the start of one, which the text ends inside
    invalid,   // no well-formed sequence, however the text went on
};

struct Utf8Sequence {
    Utf8Kind kind = Utf8Kind::invalid;
    // The bytes of the whole sequence (also of one cut short: what it
    // would take); 0 when invalid.
    std::size_t length = 0;
};

// The UTF-8 sequence at the start of `text`. Well-formed are one ASCII
// byte, and a lead byte 0xC2 to 0xF4 followed by its continuation bytes,
// without overlong forms, surrogates or code points beyond U+10FFFF: the
// lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF begin none, and neither does a
// continuation byte. Empty text is invalid.
Utf8Sequence utf8SequenceAt(std::string_view text);

// Whether `text` is well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text);

// The length of `text` without the well-formed sequence that its end cuts
// short, if it ends inside one: what can be shown now while the rest of
// that character may still come. Bytes that no further bytes could make
// well-formed are not held back.
std::size_t wholeCharactersLength(std::string_view text);

// `text` without its last `count` characters; empty when it has no more.
std::string_view withoutLastCharacters(std::string_view text, std::size_t count);

}  // namespace tilesift
