// How much is mapped for fresh memory, and in which pages.

#include "common/fresh_mapping.h"

#include <gtest/gtest.h>

#include <string>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;

constexpr std::size_t KIB = 1024;
constexpr std::size_t MIB = 1024 * KIB;

struct MappingCase {
    std::string name;
    std::size_t bytes;
    // A parameter because systems differ in it: 20 KiB rounds up to 32 KiB in 16 KiB pages, but
    // fits 4 KiB pages exactly.
    std::size_t smallPage;
    bool huge;
    // The bytes rounded up to whole pages: 4 KiB and one byte take 8 KiB in 4 KiB pages. Zero
    // bytes still count as one page, so a request for nothing has a size that can be mapped.
    std::size_t mapped;
};

class Mappings : public testing::TestWithParam<MappingCase> {};

TEST_P(Mappings, AreWholePagesOfTheirKind) {
    EXPECT_EQ(inHugePages(GetParam().bytes), GetParam().huge);
    EXPECT_EQ(mappedSize(GetParam().bytes, GetParam().smallPage), GetParam().mapped);
}

// Huge pages begin at 256 KiB, well below the 2 MiB that one of them holds. One byte less maps 256
// KiB in small pages, while exactly 256 KiB maps a full 2 MiB.
INSTANTIATE_TEST_SUITE_P(Table, Mappings,
                         testing::Values(MappingCase{"Nothing", 0, 4 * KIB, false, 4 * KIB},
                                         MappingCase{"OneByte", 1, 4 * KIB, false, 4 * KIB},
                                         MappingCase{"OnePage", 4 * KIB, 4 * KIB, false, 4 * KIB},
                                         MappingCase{"PastOnePage", 4 * KIB + 1, 4 * KIB, false, 8 * KIB},
                                         MappingCase{"LargerSmallPages", 20 * KIB, 16 * KIB, false, 32 * KIB},
                                         MappingCase{"JustBelowHuge", 256 * KIB - 1, 4 * KIB, false, 256 * KIB},
                                         MappingCase{"SmallestHuge", 256 * KIB, 4 * KIB, true, 2 * MIB},
                                         MappingCase{"OneHugePage", 2 * MIB, 4 * KIB, true, 2 * MIB},
                                         MappingCase{"PastOneHugePage", 2 * MIB + 1, 4 * KIB, true, 4 * MIB}),
                         testing::PrintToStringParamName());

struct AlignmentCase {
    std::string name;
    std::uintptr_t address;
    // The distance up to the next multiple of 2 MiB, which is 0 and not 2 MiB for an address
    // already on one.
    std::size_t before;
};

class HugePageAlignment : public testing::TestWithParam<AlignmentCase> {};

TEST_P(HugePageAlignment, ReachesTheNextBoundary) {
    EXPECT_EQ(bytesBeforeHugePage(GetParam().address), GetParam().before);
}

// 0x7f0000400000 is a multiple of 2 MiB (0x200000). From 0x1000 past it, 0x1FF000 bytes remain to
// the next; from 0x1000 before it, 0x1000 remain.
INSTANTIATE_TEST_SUITE_P(Table, HugePageAlignment,
                         testing::Values(AlignmentCase{"OnABoundary", 0x7f0000400000, 0},
                                         AlignmentCase{"OneSmallPagePast", 0x7f0000401000, 2 * MIB - 4 * KIB},
                                         AlignmentCase{"OneSmallPageBefore", 0x7f00003ff000, 4 * KIB},
                                         AlignmentCase{"Zero", 0, 0}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
