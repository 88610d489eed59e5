/*
 * Checks how a Windows path turns into its extended-length form, and from which length on that
 * form is needed. Windows does not normalise a path that begins with \\?\, so slashes, repeated
 * separators, dots and double dots have to be resolved before the prefix goes on. A path without a
 * full root, or one that already has a device or extended prefix, comes back unchanged. The length
 * check stands apart from the conversion and takes a count of units, not a path.
 */
#include "paths/long_path.h"

#include <gtest/gtest.h>

#include <string>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

struct LongPathCase {
    std::string name;
    std::string path;
    std::string extended;
};

class ExtendedLengthPath : public testing::TestWithParam<LongPathCase> {};

TEST_P(ExtendedLengthPath, IsTheFormWindowsTakesAsItIs) {
    EXPECT_EQ(extendedLengthPath(GetParam().path), GetParam().extended);
}

INSTANTIATE_TEST_SUITE_P(
    LongPath, ExtendedLengthPath,
    testing::Values(
        LongPathCase{"Drive", R"(C:\maps\page1.bin)", R"(\\?\C:\maps\page1.bin)"},
        LongPathCase{"DriveWithSlashes", "d:/maps/page1.bin", R"(\\?\d:\maps\page1.bin)"},
        LongPathCase{"DriveRoot", R"(C:\)", R"(\\?\C:\)"},
        LongPathCase{"RepeatedSeparators", R"(C:\\maps//\page1.bin)", R"(\\?\C:\maps\page1.bin)"},
        LongPathCase{"DotsAndDoubleDots", R"(C:\maps\.\old\..\page1.bin)", R"(\\?\C:\maps\page1.bin)"},
        LongPathCase{"DoubleDotsPastTheRoot", R"(C:\..\..\maps\page1.bin)", R"(\\?\C:\maps\page1.bin)"},
        LongPathCase{"TrailingSeparator", R"(C:\maps\)", R"(\\?\C:\maps)"},
        LongPathCase{"NamesThatOnlyBeginWithDots", R"(C:\.maps\..old\page1.bin)", R"(\\?\C:\.maps\..old\page1.bin)"},
        LongPathCase{"OutsideAscii", "C:\\J\u00fcrgen\\\u30bf\u30a4\u30eb.bin",
                     "\\\\?\\C:\\J\u00fcrgen\\\u30bf\u30a4\u30eb.bin"},
        LongPathCase{"Network", R"(\\server\share\maps\page1.bin)", R"(\\?\UNC\server\share\maps\page1.bin)"},
        LongPathCase{"NetworkWithSlashesAndDots", "//server/share/maps/./x/../page1.bin",
                     R"(\\?\UNC\server\share\maps\page1.bin)"},
        LongPathCase{"NetworkDoubleDotsKeepTheShare", R"(\\server\share\..\..\page1.bin)",
                     R"(\\?\UNC\server\share\page1.bin)"},
        // Left as they are.
        LongPathCase{"Relative", R"(maps\..\page1.bin)", R"(maps\..\page1.bin)"},
        LongPathCase{"RelativeWithDot", R"(.\page1.bin)", R"(.\page1.bin)"},
        LongPathCase{"OnTheCurrentDrive", R"(\maps\page1.bin)", R"(\maps\page1.bin)"},
        LongPathCase{"DriveRelative", "C:page1.bin", "C:page1.bin"},
        LongPathCase{"AlreadyExtended", R"(\\?\C:\maps\..\page1.bin)", R"(\\?\C:\maps\..\page1.bin)"},
        LongPathCase{"Device", R"(\\.\COM1)", R"(\\.\COM1)"},
        LongPathCase{"ServerWithoutShare", R"(\\server)", R"(\\server)"}, LongPathCase{"Empty", "", ""}),
    testing::PrintToStringParamName());

// MAX_PATH (260) UTF-16 units and more need the extended-length form.
TEST(NeedsExtendedLength, FromMaxPathUnitsOn) {
    EXPECT_FALSE(needsExtendedLength(0));
    // The limit counts the terminating NUL, so 259 units are the most that fit without the prefix.
    EXPECT_FALSE(needsExtendedLength(259));
    EXPECT_TRUE(needsExtendedLength(260));
    EXPECT_TRUE(needsExtendedLength(32767));
}

}  // namespace
}  // namespace tilesift
