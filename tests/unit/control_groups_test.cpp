// Control groups' memory limits from their files' text: which groups
// /proc/self/cgroup names, what their memory.stat says, and the room their
// limits leave, on a file tree held in memory.

#include "common/control_groups.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;

using Files = std::map<std::string, std::string>;

// The returned function keeps a reference to the map and copies nothing at this point. The map
// must outlive it, so a caller passes a named map or uses the function within the same expression.
ReadSystemFile readFrom(const Files& files) {
    return [&files](const std::string& name) {
        // The lookup is by exact text. A path with a doubled or missing slash finds nothing, even
        // if a real file system would open the same file.
        const auto found = files.find(name);
        // A missing file reads as empty text, just as an empty file does. Rows that leave a file
        // out, such as UsageUnreadable, rely on this to stand for a file that cannot be read.
        return found == files.end() ? std::string() : found->second;
    };
}

// ---------------------------------------------------------------------------
// Membership: the groups that /proc/self/cgroup names.

struct MembershipCase {
    std::string name;
    // The text of /proc/self/cgroup. A line holds a hierarchy number, a comma-separated list of
    // controllers and the group's path, with colons between them; version 2 has the number 0 and
    // an empty list.
    std::string membership;
    // Empty where the text names no memory group. The order counts, as the test compares whole
    // vectors.
    std::vector<std::string> folders;  // "top|folder|limit file|usage file|stat file|file cache's key"
};

class Membership : public testing::TestWithParam<MembershipCase> {};

// Each group is flattened into one string, so a mismatch prints all six fields of it at once, and
// a missing, extra or reordered group fails the same comparison.
TEST_P(Membership, NamesTheMemoryGroupsOnly) {
    std::vector<std::string> folders;
    for (const MemoryGroup& group : memoryGroups(GetParam().membership)) {
        folders.push_back(group.top + "|" + group.folder + "|" + group.limitFile + "|" + group.usedFile + "|" +
                          group.statFile + "|" + group.reclaimableKey);
    }
    EXPECT_EQ(folders, GetParam().folders);
}

// The part of an expected string that follows the folder and is the same for all version 2 groups.
// It starts with the separator, so a row can append it straight to its folder.
const std::string V2 = "|memory.max|memory.current|memory.stat|inactive_file";
// The version 1 counterpart. Besides the file names, the cache's key differs: total_inactive_file
// also covers the groups below, while a plain inactive_file in version 1 counts the group alone.
const std::string V1 = "|memory.limit_in_bytes|memory.usage_in_bytes|memory.stat|total_inactive_file";

// A version 2 line yields two candidates, because the text does not say whether that hierarchy is
// mounted at /sys/fs/cgroup or at its unified folder. The group's path is appended to the top, so
// /docker/abc becomes /sys/fs/cgroup/memory/docker/abc, while the path / adds nothing, not even a
// slash. The controller must be a whole item of the list: memoryless and name=memory yield no
// group. In Hybrid the groups come in the order of their lines.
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
    // Empty means that the text gives no usable number. That differs from zero, which is a real
    // limit or usage.
    std::optional<std::uint64_t> number;
};

class LimitFiles : public testing::TestWithParam<NumberCase> {};

// The number has to stand at the start of the text, and the line break that the kernel writes
// after it does no harm.
TEST_P(LimitFiles, HoldANumberOrNone) {
    EXPECT_EQ(numberAtStart(GetParam().text), GetParam().number);
}

// Largest is 2^64 - 1, the last value that fits. One more must give no number: wrapped round it
// would be 0 and look like a limit that leaves no room. A minus sign gives none either, since -1
// taken as unsigned would be the largest number. The word max is how version 2 writes that there
// is no limit.
INSTANTIATE_TEST_SUITE_P(Table, LimitFiles,
                         testing::Values(NumberCase{"Number", "536870912\n", 536870912}, NumberCase{"Zero", "0\n", 0},
                                         NumberCase{"Largest", "18446744073709551615\n", UINT64_MAX},
                                         NumberCase{"TooLarge", "18446744073709551616\n", std::nullopt},
                                         NumberCase{"Max", "max\n", std::nullopt},
                                         NumberCase{"Empty", "", std::nullopt},
                                         NumberCase{"Negative", "-1\n", std::nullopt}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Statistics files.

// cgroup v1's memory.stat as this machine shows it for a group with groups
// below it: its own counts are nought, the "total_" ones are over the
// groups below.
const std::string V1_STAT =
    "cache 0\nrss 0\nrss_huge 0\nshmem 0\nmapped_file 0\ndirty 0\nwriteback 0\nworkingset_refault_anon 0\n"
    "workingset_refault_file 0\nswap 0\nswapcached 0\npgpgin 0\npgpgout 0\npgfault 0\npgmajfault 0\n"
    "inactive_anon 0\nactive_anon 0\ninactive_file 0\nactive_file 0\nunevictable 0\n"
    "hierarchical_memory_limit 9223372036854771712\nhierarchical_memsw_limit 9223372036854771712\n"
    "total_cache 3143811072\ntotal_rss 1724305408\ntotal_rss_huge 0\ntotal_shmem 0\ntotal_mapped_file 45674496\n"
    "total_dirty 809365504\ntotal_writeback 0\ntotal_workingset_refault_anon 0\n"
    "total_workingset_refault_file 364925\ntotal_swap 0\ntotal_swapcached 0\ntotal_pgpgin 32920527\n"
    "total_pgpgout 32131248\ntotal_pgfault 34080735\ntotal_pgmajfault 1843\ntotal_inactive_anon 1724067840\n"
    "total_active_anon 131072\ntotal_inactive_file 2148569088\ntotal_active_file 995241984\n"
    "total_unevictable 0\n";
// The usage_in_bytes of the same group, read with it.
const std::string V1_USED = "5007683584\n";

// cgroup v2's memory.stat in the form of the kernel's documentation
// (Documentation/admin-guide/cgroup-v2.rst): a group that wrote a file of
// 170 MiB, its cache still inactive.
const std::string V2_STAT =
    "anon 31457280\nfile 183500800\nkernel 3145728\nkernel_stack 98304\npagetables 409600\n"
    "sec_pagetables 0\npercpu 2880\nsock 0\nvmalloc 0\nshmem 0\nzswap 0\nzswapped 0\nfile_mapped 2097152\n"
    "file_dirty 41943040\nfile_writeback 0\nswapcached 0\nanon_thp 0\nfile_thp 0\nshmem_thp 0\n"
    "inactive_anon 31326208\nactive_anon 131072\ninactive_file 178257920\nactive_file 5242880\n"
    "unevictable 0\nslab_reclaimable 1572864\nslab_unreclaimable 1048576\nslab 2621440\n"
    "workingset_refault_anon 0\nworkingset_refault_file 0\nworkingset_activate_anon 0\n"
    "workingset_activate_file 0\nworkingset_restore_anon 0\nworkingset_restore_file 0\n"
    "workingset_nodereclaim 0\npgscan 0\npgsteal 0\npgscan_kswapd 0\npgscan_direct 0\npgsteal_kswapd 0\n"
    "pgsteal_direct 0\npgfault 52714\npgmajfault 3\npgrefill 0\npgactivate 1280\npgdeactivate 0\n"
    "pglazyfree 0\npglazyfreed 0\nthp_fault_alloc 0\nthp_collapse_alloc 0\n";
// The memory.current of the same group.
const std::string V2_USED = "218103808\n";

struct StatCase {
    std::string name;
    std::string text;
    // Matched against a line's whole first word, so neither a longer key that contains it nor a
    // shorter one counts.
    std::string key;
    // Empty where the key is absent or has no number beside it. A key that is present with 0 gives
    // 0.
    std::optional<std::uint64_t> value;
};

class StatFiles : public testing::TestWithParam<StatCase> {};

TEST_P(StatFiles, GiveTheValueOfTheWholeKey) {
    EXPECT_EQ(statValue(GetParam().text, GetParam().key), GetParam().value);
}

// The keys overlap, which a plain text search would get wrong. In V2_STAT, active_file also occurs
// at the end of the earlier line inactive_file 178257920, so the search has to go on to its own
// line and give 5242880. In V1_STAT, inactive_file gives the group's own 0 and not the 2148569088
// of the total. A value counts just on the key's own line: the 7 in ValueOfTheKeyBefore belongs to
// no key.
INSTANTIATE_TEST_SUITE_P(
    Table, StatFiles,
    testing::Values(StatCase{"Version1Total", V1_STAT, "total_inactive_file", 2148569088},
                    StatCase{"Version1OwnGroupAlone", V1_STAT, "inactive_file", 0},
                    StatCase{"Version1LastLine", V1_STAT, "total_unevictable", 0},
                    StatCase{"Version2InactiveFile", V2_STAT, "inactive_file", 178257920},
                    StatCase{"Version2ActiveFileAfterInactiveFile", V2_STAT, "active_file", 5242880},
                    StatCase{"Version2FirstLine", V2_STAT, "anon", 31457280},
                    StatCase{"Version2FileBeforeItsLongerKeys", V2_STAT, "file", 183500800},
                    StatCase{"Version2HasNoTotals", V2_STAT, "total_inactive_file", std::nullopt},
                    StatCase{"KeyEndsAnEarlierKey", "total_inactive_file 5\ninactive_file 7\n", "inactive_file", 7},
                    StatCase{"KeyStartsAnEarlierKey", "inactive_file_huge 5\ninactive_file 7\n", "inactive_file", 7},
                    StatCase{"KeyInsideAnEarlierKey", "xinactive_filex 5\ninactive_file 7\n", "inactive_file", 7},
                    StatCase{"OnlyLongerKeys", "total_inactive_file 5\ninactive_files 6\n", "inactive_file",
                             std::nullopt},
                    StatCase{"OnlyShorterKey", "inactive 5\n", "inactive_file", std::nullopt},
                    StatCase{"ValueOfTheKeyBefore", "inactive_file\n7\n", "inactive_file", std::nullopt},
                    StatCase{"NoValue", "inactive_file \n", "inactive_file", std::nullopt},
                    StatCase{"WithoutLineBreak", "anon 1\ninactive_file 7", "inactive_file", 7},
                    StatCase{"Empty", "", "inactive_file", std::nullopt}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// The walk up the groups.

struct RoomCase {
    std::string name;
    // Holds the limit, usage and statistics files of a row. The test itself adds
    // /proc/self/cgroup, so a row does not list it.
    Files files;
    // Empty means that no limit could be worked out, while 0 means that a limit is there and used
    // up. Mixing up the two would turn an unlimited group into a full one.
    std::optional<std::uint64_t> room;
};

class RoomInGroups : public testing::TestWithParam<RoomCase> {};

// The process in /sys/fs/cgroup/a/b under cgroup v2, and in
// /sys/fs/cgroup/memory/a/b under v1.
TEST_P(RoomInGroups, IsTheLeastRoomUpToTheTop) {
    // A copy, as the parameter is const and one more file is added. It is also the map to which
    // the reader below keeps its reference, so it has to live until the call returns.
    Files files = GetParam().files;
    // The same membership in all rows names a version 1 and a version 2 group. A row chooses the
    // version through the files it provides; the groups without files read as empty and set no
    // limit.
    files["/proc/self/cgroup"] = "4:memory:/a/b\n0::/a/b\n";
    // The expected room of one level is the limit less the usage that cannot be reclaimed, and the
    // result is the least over all levels of both versions.
    EXPECT_EQ(memoryLeftInGroups(readFrom(files)), GetParam().room);
}

// The process's own group under version 2. The closing slash lets rows append a file name, and the
// joined text must equal the name that the tested code asks for.
const std::string G2 = "/sys/fs/cgroup/a/b/";
// The group one level up, whose limit also binds the process. TighterLimitAbove has 1000 - 300 =
// 700 below and 2000 - 1900 = 100 here, so 100 is left.
const std::string P2 = "/sys/fs/cgroup/a/";
// The process's own group under version 1, where Version1OwnCountsNotTaken gives 4096 - (4000 -
// 1000) = 1096. Taking the plain inactive_file of 3000 instead would give 3096.
const std::string G1 = "/sys/fs/cgroup/memory/a/b/";
// The version 1 group above. With V1_USED and V1_STAT it has 5007683584 - 2148569088 = 2859114496
// bytes in firm use, which leaves 3583336448 of its limit of 6442450944.
const std::string P1 = "/sys/fs/cgroup/memory/a/";
// What cgroup v1 shows for "no limit" on a system with 4 KiB pages.
const std::string V1_NO_LIMIT = "9223372036854771712\n";

// Cache is taken off the usage before the limit is compared: usage 1200 with cache 400 counts as
// 800 and leaves 200 of 1000. Neither subtraction may wrap below zero, so cache 500 over usage 300
// leaves 1000, not 1200, and usage 1500 with cache 400 leaves 0. Each level uses its own
// statistics: in EachLevelItsOwnFileCache the 900 above does not ease the 100 left below.
// V1_NO_LIMIT is a number, yet it must count as no limit.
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
        // The kernel takes inactive file cache back before it would end a
        // process of the group: that is room too.
        RoomCase{"FileCacheCounted",
                 {{G2 + "memory.max", "268435456\n"}, {G2 + "memory.current", V2_USED}, {G2 + "memory.stat", V2_STAT}},
                 268435456 - (218103808 - 178257920)},
        RoomCase{"Version1FileCacheOfTheGroupsBelow",
                 {{G1 + "memory.limit_in_bytes", V1_NO_LIMIT},
                  {G1 + "memory.usage_in_bytes", "100\n"},
                  {P1 + "memory.limit_in_bytes", "6442450944\n"},
                  {P1 + "memory.usage_in_bytes", V1_USED},
                  {P1 + "memory.stat", V1_STAT}},
                 std::uint64_t{6442450944} - (5007683584 - 2148569088)},
        RoomCase{"Version1OwnCountsNotTaken",
                 {{G1 + "memory.limit_in_bytes", "4096\n"},
                  {G1 + "memory.usage_in_bytes", "4000\n"},
                  {G1 + "memory.stat", "inactive_file 3000\ntotal_inactive_file 1000\n"}},
                 1096},
        RoomCase{"ActiveFileCacheNotCounted",
                 {{G2 + "memory.max", "1000\n"},
                  {G2 + "memory.current", "300\n"},
                  {G2 + "memory.stat", "file 200\nactive_file 200\n"}},
                 700},
        RoomCase{"FileCacheBeyondUsageLeavesTheLimit",
                 {{G2 + "memory.max", "1000\n"},
                  {G2 + "memory.current", "300\n"},
                  {G2 + "memory.stat", "inactive_file 500\n"}},
                 1000},
        RoomCase{"AllUsedIsFileCache",
                 {{G2 + "memory.max", "1000\n"},
                  {G2 + "memory.current", "300\n"},
                  {G2 + "memory.stat", "inactive_file 300\n"}},
                 1000},
        RoomCase{"UsedBeyondTheLimitWithinItsFileCache",
                 {{G2 + "memory.max", "1000\n"},
                  {G2 + "memory.current", "1200\n"},
                  {G2 + "memory.stat", "inactive_file 400\n"}},
                 200},
        RoomCase{"UsedBeyondTheLimitAndItsFileCache",
                 {{G2 + "memory.max", "1000\n"},
                  {G2 + "memory.current", "1500\n"},
                  {G2 + "memory.stat", "inactive_file 400\n"}},
                 0},
        RoomCase{"FileCacheOfTheGroupAbove",
                 {{G2 + "memory.max", "1000\n"},
                  {G2 + "memory.current", "300\n"},
                  {G2 + "memory.stat", "inactive_file 200\n"},
                  {P2 + "memory.max", "2000\n"},
                  {P2 + "memory.current", "1900\n"},
                  {P2 + "memory.stat", "inactive_file 1000\n"}},
                 900},
        RoomCase{"EachLevelItsOwnFileCache",
                 {{G2 + "memory.max", "1000\n"},
                  {G2 + "memory.current", "900\n"},
                  {P2 + "memory.max", "2000\n"},
                  {P2 + "memory.current", "1000\n"},
                  {P2 + "memory.stat", "inactive_file 900\n"}},
                 100},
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
