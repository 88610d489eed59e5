#pragma once

#include <cstdint>

namespace tilesift {

// The colour that the console's BGR555 value `bgr555` shows, as 0xRRGGBB:
// red in bits 0-4, green in 5-9, blue in 10-14 (bit 15 unused), each
// channel c widened to 8 bits as (c << 3) | (c >> 2), so that 0 stays 0 and
// 31 becomes 255.
std::uint32_t rgbOfBgr555(std::uint16_t bgr555);

}  // namespace tilesift
