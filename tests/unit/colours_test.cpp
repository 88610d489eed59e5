// A BGR555 colour as 0xRRGGBB: red in the low five bits, blue in the high
// ones, bit 15 unused, and each channel widened to 8 bits so that 0 stays
// 0 and 31 becomes 255 (worked out by hand below).

#include "dumps/colours.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

struct ColourCase {
    std::string name;
    std::uint16_t bgr555;
    std::uint32_t rgb;
};

class RgbOfBgr555 : public testing::TestWithParam<ColourCase> {};

TEST_P(RgbOfBgr555, WidensEachChannel) {
    EXPECT_EQ(rgbOfBgr555(GetParam().bgr555), GetParam().rgb);
}

INSTANTIATE_TEST_SUITE_P(Table, RgbOfBgr555,
                         testing::Values(ColourCase{"Black", 0x0000, 0x000000}, ColourCase{"White", 0x7FFF, 0xFFFFFF},
                                         ColourCase{"RedInTheLowBits", 0x001F, 0xFF0000},
                                         ColourCase{"GreenInTheMiddle", 0x03E0, 0x00FF00},
                                         ColourCase{"BlueInTheHighBits", 0x7C00, 0x0000FF},
                                         // 1 each: 8, with nothing below.
                                         ColourCase{"LowestStepOfEachChannel", 0x0421, 0x080808},
                                         // 16 each: 128 + 4.
                                         ColourCase{"HighBitsRepeatedBelow", 0x4210, 0x848484},
                                         // Red 31, green 28, blue 22: FF, E0 + 7, B0 + 5.
                                         ColourCase{"MixedChannels", 0x5B9F, 0xFFE7B5},
                                         ColourCase{"BitFifteenAlone", 0x8000, 0x000000},
                                         ColourCase{"BitFifteenWithWhite", 0xFFFF, 0xFFFFFF}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
