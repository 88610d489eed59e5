// Control groups' memory limits from their files' text: which groups
// /proc/self/cgroup names, and the room their limits leave, on a file tree
// held in memory.

#include "common/control_groups.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;

using Files = std::map<std::string, std::string>;

// Stands in for the system's files. The returned reader keeps a reference to the map, not a copy,
// so the map must outlive it. A name that is not in the map reads as empty text, which makes an
// absent file and an empty one look alike to the code under test.
ReadSystemFile readFrom(const Files& files) {
    return [&files](const std::string& name) {
        const auto found = files.find(name);
        return found == files.end() ? std::string() : found->second;
    };
}

// ---------------------------------------------------------------------------
// Membership: the groups that /proc/self/cgroup names.

struct MembershipCase {
    std::string name;
    // The text of /proc/self/cgroup, with lines of the form "number:controllers:path". Version 2
    // has the number 0 and an empty controller list.
    std::string membership;
    std::vector<std::string> folders;  // "top|folder|limit file|usage file"
};

class Membership : public testing::TestWithParam<MembershipCase> {};

// Flattens each group into one string, so that a failure prints readable paths. Comparing the
// whole vectors also checks the number of groups and their order.
TEST_P(Membership, NamesTheMemoryGroupsOnly) {
    std::vector<std::string> folders;
    for (const MemoryGroup& group : memoryGroups(GetParam().membership)) {
        folders.push_back(group.top + "|" + group.folder + "|" + group.limitFile + "|" + group.usedFile);
    }
    EXPECT_EQ(folders, GetParam().folders);
}

// The file names that end an expected entry, with the leading "|" that joins them to the folder.
// The two versions name their limit and usage files differently.
const std::string V2 = "|memory.max|memory.current";
const std::string V1 = "|memory.limit_in_bytes|memory.usage_in_bytes";

// A version 2 line gives two candidates, below /sys/fs/cgroup and below /sys/fs/cgroup/unified, in
// that order. A version 1 line counts only if "memory" is a whole item of its comma-separated
// list: "memoryless" and "name=memory" do not match. The path "/" adds nothing to the top folder,
// not even a slash. Lines without two colons are skipped.
INSTANTIATE_TEST_SUITE_P(
    Table, Membership,
    testing::Values(
        MembershipCase{"Version2",
                       "0::/user.slice/run.scope\n",
                       {"/sys/fs/cgroup|/sys/fs/cgroup/user.slice/run.scope" + V2,
                        "/sys/fs/cgroup/unified|/sys/fs/cgroup/unified/user.slice/run.scope" + V2}},
        MembershipCase{"Version2AtTheRoot",
                       "0::/\n",
                       {"/sys/fs/cgroup|/sys/fs/cgroup" + V2, "/sys/fs/cgroup/unified|/sys/fs/cgroup/unified" + V2}},
        MembershipCase{
            "Version2WithoutLineBreak",
            "0::/job",
            {"/sys/fs/cgroup|/sys/fs/cgroup/job" + V2, "/sys/fs/cgroup/unified|/sys/fs/cgroup/unified/job" + V2}},
        MembershipCase{"Version1MemoryAlone",
                       "9:memory:/docker/abc\n",
                       {"/sys/fs/cgroup/memory|/sys/fs/cgroup/memory/docker/abc" + V1}},
        MembershipCase{"Version1MemoryAmongOthers",
                       "7:cpu,memory,blkio:/a\n",
                       {"/sys/fs/cgroup/memory|/sys/fs/cgroup/memory/a" + V1}},
        MembershipCase{
            "Version1MemoryLast", "7:cpu,memory:/a\n", {"/sys/fs/cgroup/memory|/sys/fs/cgroup/memory/a" + V1}},
        MembershipCase{"Version1WithoutMemory", "3:cpu,cpuacct:/a\n4:memoryless:/b\n5:name=memory:/c\n", {}},
        MembershipCase{"Hybrid",
                       "12:pids:/a\n9:memory:/a\n0::/a\n",
                       {"/sys/fs/cgroup/memory|/sys/fs/cgroup/memory/a" + V1, "/sys/fs/cgroup|/sys/fs/cgroup/a" + V2,
                        "/sys/fs/cgroup/unified|/sys/fs/cgroup/unified/a" + V2}},
        MembershipCase{"LinesWithoutTwoColons", "garbage\n0:/a\n\n", {}}, MembershipCase{"Unreadable", "", {}}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Limit and usage files.

struct NumberCase {
    std::string name;
    std::string text;
    // nullopt where the text starts with no usable number; the number 0 is a real value and must
    // stay distinct from it.
    std::optional<std::uint64_t> number;
};

class LimitFiles : public testing::TestWithParam<NumberCase> {};

// The line break after the number must not matter. 18446744073709551615 is the largest value that
// 64 bits hold, so one more has to give nullopt and not wrap round to 0. The word "max" and a
// negative number give nullopt as well.
TEST_P(LimitFiles, HoldANumberOrNone) {
    EXPECT_EQ(numberAtStart(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Table, LimitFiles,
                         testing::Values(NumberCase{"Number", "536870912\n", 536870912}, NumberCase{"Zero", "0\n", 0},
                                         NumberCase{"Largest", "18446744073709551615\n", UINT64_MAX},
                                         NumberCase{"TooLarge", "18446744073709551616\n", std::nullopt},
                                         NumberCase{"Max", "max\n", std::nullopt},
                                         NumberCase{"Empty", "", std::nullopt},
                                         NumberCase{"Negative", "-1\n", std::nullopt}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// The walk up the groups.

struct RoomCase {
    std::string name;
    // Only the limit and usage files; the test itself adds /proc/self/cgroup.
    Files files;
    // nullopt means that no limit with a readable usage was found, while 0 means that a limit is
    // used up.
    std::optional<std::uint64_t> room;
};

class RoomInGroups : public testing::TestWithParam<RoomCase> {};

// The process in /sys/fs/cgroup/a/b under cgroup v2, and in
// /sys/fs/cgroup/memory/a/b under v1.
TEST_P(RoomInGroups, IsTheLeastRoomUpToTheTop) {
    // A copy, because the parameter is const and the membership file has to be added. It also
    // lives until the end of the test, as the reader that refers to it requires.
    Files files = GetParam().files;
    // Both versions name the same path, so a row chooses the version just by the folders in which
    // it puts its files.
    files["/proc/self/cgroup"] = "4:memory:/a/b\n0::/a/b\n";
    EXPECT_EQ(memoryLeftInGroups(readFrom(files)), GetParam().room);
}

// The process's own group and its parent, first for version 2 and then for version 1. The closing
// slash lets a row append the file name directly.
const std::string G2 = "/sys/fs/cgroup/a/b/";
const std::string P2 = "/sys/fs/cgroup/a/";
const std::string G1 = "/sys/fs/cgroup/memory/a/b/";
const std::string P1 = "/sys/fs/cgroup/memory/a/";
// What cgroup v1 shows for "no limit" on a system with 4 KiB pages.
const std::string V1_NO_LIMIT = "9223372036854771712\n";

// Room is limit minus usage, and the smallest over all the groups counts. In TighterLimitAbove the
// own group leaves 1000 - 300 = 700 but its parent 2000 - 1900 = 100, so 100 is expected; in
// LooserLimitAbove the parent leaves 3100 and 700 stands. A usage of 1200 against a limit of 1000
// must give 0, since an unsigned subtraction would wrap to a huge number. A limit without a
// readable usage is passed over, and so is version 1's huge "no limit" value, which must not be
// reported as room.
INSTANTIATE_TEST_SUITE_P(
    Table, RoomInGroups,
    testing::Values(
        RoomCase{"NoFiles", {}, std::nullopt},
        RoomCase{"NoLimitAnywhere",
                 {{G2 + "memory.max", "max\n"},
                  {G2 + "memory.current", "100\n"},
                  {P2 + "memory.max", "max\n"},
                  {P2 + "memory.current", "100\n"},
                  {G1 + "memory.limit_in_bytes", V1_NO_LIMIT},
                  {G1 + "memory.usage_in_bytes", "100\n"}},
                 std::nullopt},
        RoomCase{"OwnGroupsLimit", {{G2 + "memory.max", "1000\n"}, {G2 + "memory.current", "300\n"}}, 700},
        RoomCase{"TighterLimitAbove",
                 {{G2 + "memory.max", "1000\n"},
                  {G2 + "memory.current", "300\n"},
                  {P2 + "memory.max", "2000\n"},
                  {P2 + "memory.current", "1900\n"}},
                 100},
        RoomCase{"LooserLimitAbove",
                 {{G2 + "memory.max", "1000\n"},
                  {G2 + "memory.current", "300\n"},
                  {P2 + "memory.max", "5000\n"},
                  {P2 + "memory.current", "1900\n"}},
                 700},
        RoomCase{"UsedBeyondTheLimit", {{G2 + "memory.max", "1000\n"}, {G2 + "memory.current", "1200\n"}}, 0},
        RoomCase{"UsageUnreadable", {{G2 + "memory.max", "1000\n"}}, std::nullopt},
        RoomCase{"Version1", {{G1 + "memory.limit_in_bytes", "4096\n"}, {G1 + "memory.usage_in_bytes", "96\n"}}, 4000},
        RoomCase{"Version1NoLimitBelowOne",
                 {{G1 + "memory.limit_in_bytes", V1_NO_LIMIT},
                  {G1 + "memory.usage_in_bytes", "100\n"},
                  {P1 + "memory.limit_in_bytes", "600\n"},
                  {P1 + "memory.usage_in_bytes", "100\n"}},
                 500},
        RoomCase{"LeastOfBothVersions",
                 {{G1 + "memory.limit_in_bytes", "4096\n"},
                  {G1 + "memory.usage_in_bytes", "96\n"},
                  {P2 + "memory.max", "1000\n"},
                  {P2 + "memory.current", "10\n"}},
                 990},
        RoomCase{"UnifiedBesideVersion1",
                 {{"/sys/fs/cgroup/unified/a/memory.max", "800\n"}, {"/sys/fs/cgroup/unified/a/memory.current", "0\n"}},
                 800},
        // The walk ends at the hierarchy's root: a folder above it is no group.
        RoomCase{"NothingAboveTheTop",
                 {{"/sys/fs/memory.max", "10\n"},
                  {"/sys/fs/memory.current", "0\n"},
                  {"/sys/fs/cgroup/memory.max", "20\n"},
                  {"/sys/fs/cgroup/memory.current", "0\n"}},
                 20}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
