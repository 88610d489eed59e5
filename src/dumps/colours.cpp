#include "dumps/colours.h"

namespace tilesift {

namespace {

constexpr unsigned CHANNEL_BITS = 5;
constexpr unsigned CHANNEL_MASK = (1U << CHANNEL_BITS) - 1;

// The 5-bit channel at bit `shift` of `bgr555`, widened to 8 bits.
std::uint32_t channel(std::uint16_t bgr555, unsigned shift) {
    const std::uint32_t c = (std::uint32_t{bgr555} >> shift) & CHANNEL_MASK;
    return (c << 3) | (c >> 2);
}

}  // namespace

std::uint32_t rgbOfBgr555(std::uint16_t bgr555) {
    return channel(bgr555, 0) << 16 | channel(bgr555, CHANNEL_BITS) << 8 | channel(bgr555, 2 * CHANNEL_BITS);
}

}  // namespace tilesift
