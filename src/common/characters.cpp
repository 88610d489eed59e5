#include "common/characters.h"

namespace tilesift {

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += startsCharacter(static_cast<unsigned char>(c)) ? 1U : 0U;
    }
    return count;
}

Utf8Sequence utf8SequenceAt(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length;
    // The range the second byte must lie in; it excludes overlong forms,
    // surrogates and code points beyond U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k == text.size()) {
            return {Utf8Kind::cutShort, length};
        }
        const auto next = static_cast<unsigned char>(text[k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
            return {};
        }
    }
    return {Utf8Kind::whole, length};
}

bool isValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const Utf8Sequence sequence = utf8SequenceAt(text);
        if (sequence.kind != Utf8Kind::whole) {
            return false;
        }
        text.remove_prefix(sequence.length);
    }
    return true;
}

std::size_t wholeCharactersLength(std::string_view text) {
    // A sequence cut short is its lead byte and up to two continuation
    // bytes: the last byte that is no continuation byte, among the last three.
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const std::size_t start = text.size() - back;
        if (startsCharacter(static_cast<unsigned char>(text[start]))) {
            return utf8SequenceAt(text.substr(start)).kind == Utf8Kind::cutShort ? start : text.size();
        }
    }
    return text.size();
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
