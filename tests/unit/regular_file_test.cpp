// Which open files Windows calls regular, from their type and attributes,
// written here as the Windows headers number them.

#include "common/regular_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;

// GetFileType's answers.
constexpr std::uint32_t UNKNOWN = 0x0000;
constexpr std::uint32_t DISK = 0x0001;
constexpr std::uint32_t CHARACTER = 0x0002;  // a console, NUL, a serial port
constexpr std::uint32_t PIPE = 0x0003;

// FILE_ATTRIBUTE_*.
constexpr std::uint32_t READ_ONLY = 0x0001;
constexpr std::uint32_t HIDDEN = 0x0002;
constexpr std::uint32_t SYSTEM = 0x0004;
constexpr std::uint32_t DIRECTORY = 0x0010;
constexpr std::uint32_t ARCHIVE = 0x0020;
constexpr std::uint32_t NORMAL = 0x0080;
constexpr std::uint32_t SPARSE = 0x0200;
constexpr std::uint32_t REPARSE_POINT = 0x0400;
constexpr std::uint32_t COMPRESSED = 0x0800;
constexpr std::uint32_t OFFLINE = 0x1000;

struct KindCase {
    std::string name;
    std::uint32_t fileType;
    std::uint32_t attributes;
    bool regular;
};

class WindowsFileKinds : public testing::TestWithParam<KindCase> {};

TEST_P(WindowsFileKinds, AreRegularOnlyOnDiskAndNoFolder) {
    EXPECT_EQ(isRegularWindowsFile(GetParam().fileType, GetParam().attributes), GetParam().regular);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsFileKinds,
    testing::Values(KindCase{"PlainFile", DISK, NORMAL, true}, KindCase{"ArchivedFile", DISK, ARCHIVE, true},
                    KindCase{"ReadOnlyHiddenSystemFile", DISK, READ_ONLY | HIDDEN | SYSTEM | ARCHIVE, true},
                    KindCase{"SparseCompressedFile", DISK, SPARSE | COMPRESSED | ARCHIVE, true},
                    // A cloud file's placeholder is a reparse point that opens as the file itself.
                    KindCase{"PlaceholderOfACloudFile", DISK, REPARSE_POINT | OFFLINE | ARCHIVE, true},
                    KindCase{"Folder", DISK, DIRECTORY, false},
                    KindCase{"ReadOnlyFolder", DISK, DIRECTORY | READ_ONLY, false},
                    KindCase{"LinkedFolder", DISK, DIRECTORY | REPARSE_POINT, false}, KindCase{"Pipe", PIPE, 0, false},
                    KindCase{"PipeWithAttributes", PIPE, NORMAL, false}, KindCase{"ConsoleOrNul", CHARACTER, 0, false},
                    KindCase{"UnknownType", UNKNOWN, NORMAL, false}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
