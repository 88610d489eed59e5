/*
 * Joins held and newly read units, cuts them at Ctrl-Z, then sets aside an unfinished surrogate
 * pair.
 */
#include "prompt/console_units.h"

namespace tilesift {

namespace {

constexpr char16_t END_OF_INPUT_KEY = 0x1A;  // Ctrl-Z

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

ConsoleUnits consoleUnits(std::u16string_view held, std::u16string_view read, bool readEnded) {
    ConsoleUnits units{std::u16string(held) + std::u16string(read), {}, readEnded};
    if (const std::size_t end = units.handedOn.find(END_OF_INPUT_KEY); end != std::u16string::npos) {
        units.handedOn.resize(end);
        units.ended = true;
    }
    // Comes after the cut, which may set `ended`: with no next read to complete the pair, nothing
    // may be held.
    if (!units.ended && !units.handedOn.empty() && isHighSurrogate(units.handedOn.back())) {
        units.held = units.handedOn.back();
        units.handedOn.pop_back();
    }
    return units;
}

}  // namespace tilesift
