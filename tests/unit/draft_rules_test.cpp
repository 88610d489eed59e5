// The decisions under an output file's draft, on their own: which names are
// drafts of which file, which links the system follows, what is provably a
// leftover draft, what is kept of a replaced file, how long a run waits,
// which call stands in for a failed one, and what an interruption undoes.

#include "output/draft_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "common/random.h"
#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// Draft names.

struct NameCase {
    std::string name;
    // A bare file name without a folder, as is fileName: the rule compares names and looks at no
    // file.
    std::string candidate;
    std::string fileName;
    bool isDraft;
};

class DraftNames : public testing::TestWithParam<NameCase> {};

// The form is a dot, the file's name, a dot, twelve lower-case hexadecimal digits and
// .tilesift-tmp. That makes 27 bytes more than the file's name.
TEST_P(DraftNames, AreTheFilesOwnFormOnly) {
    EXPECT_EQ(isDraftNameOf(GetParam().candidate, GetParam().fileName), GetParam().isDraft);
}

// With the 27 bytes of the form this gives a draft name of exactly 255 bytes.
const std::string N228(228, 'n');
// One byte longer, so a name in the form would take 256 bytes and no longer fit.
const std::string N229(229, 'n');
// An input of 255 bytes named like a draft, and its report, which shares its
// first 252 bytes.
const std::string DRAFT_LIKE_INPUT = std::string(230, '.') + "0123456789ab.tilesift-tmp";
// Ends in txt where the input ends in tmp, and is 255 bytes long as well. It is built from the
// constant above during initialisation, which runs in the order of definition, so it has to stay
// below it.
const std::string ITS_REPORT = DRAFT_LIKE_INPUT.substr(0, 252) + "txt";

// Rows such as ElevenDigits, ThirteenDigits and NotHexadecimal change one thing in the accepted
// name, so a failing row points at the check that broke. The comparison has to cover the whole
// name: in the last row the candidate and the report agree in 252 bytes, yet a draft of that
// report in this form would need 255 + 27 = 282 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, DraftNames,
    testing::Values(NameCase{"Draft", ".tiles.txt.0123456789ab.tilesift-tmp", "tiles.txt", true},
                    NameCase{"UpperCaseDigits", ".tiles.txt.0123456789AB.tilesift-tmp", "tiles.txt", false},
                    NameCase{"ElevenDigits", ".tiles.txt.0123456789a.tilesift-tmp", "tiles.txt", false},
                    NameCase{"ThirteenDigits", ".tiles.txt.0123456789abc.tilesift-tmp", "tiles.txt", false},
                    NameCase{"NotHexadecimal", ".tiles.txt.0123456789ag.tilesift-tmp", "tiles.txt", false},
                    NameCase{"WithoutLeadingDot", "tiles.txt.0123456789ab.tilesift-tmp", "tiles.txt", false},
                    NameCase{"SomethingAfter", ".tiles.txt.0123456789ab.tilesift-tmp.kept", "tiles.txt", false},
                    NameCase{"AnotherFiles", ".other.txt.0123456789ab.tilesift-tmp", "tiles.txt", false},
                    NameCase{"TheFileItself", "tiles.txt", "tiles.txt", false},
                    // The longest name that has the form: 228 bytes, a draft name of 255.
                    NameCase{"LongestThatFits", "." + N228 + ".0123456789ab.tilesift-tmp", N228, true},
                    // A draft of a name cut short is no draft of any longer name.
                    NameCase{"CutShortIsNoLongerNamesDraft", "." + N228 + ".0123456789ab.tilesift-tmp", N229 + "x",
                             false},
                    NameCase{"InputNamedLikeItsReportsDraft", DRAFT_LIKE_INPUT, ITS_REPORT, false}),
    testing::PrintToStringParamName());

// The digits come from the lowest four bits upwards: 0x...cdef starts with f, e, d, c. Twelve
// digits use 48 bits, so the top 16 bits, 0123 here, do not show in the name.
TEST(DraftName, HasTheFormOfItsFilesDraftsWithDigitsFromTheRandomBits) {
    const NativeName name = draftName("tiles.txt", 0x0123456789abcdefULL);
    EXPECT_EQ(name, ".tiles.txt.fedcba987654.tilesift-tmp");
    // Making and recognising a name are two functions that must agree. If one form changed alone,
    // a leftover would no longer be known as a draft of its file.
    EXPECT_TRUE(isDraftNameOf(name, "tiles.txt"));
    // Random bits of zero must still give all twelve digits, without dropping leading zeros: 228 +
    // 27 = 255 bytes.
    EXPECT_EQ(draftName(N228, 0).size(), MAX_NAME_LENGTH);
}

// A file whose name is too long for the form gets drafts that are no
// draft of any file's, and never take an input's name.
struct LongNameCase {
    std::string name;
    std::string fileName;
};

class DraftNameOfALongName : public testing::TestWithParam<LongNameCase> {};

// Where the form does not fit, the name leaves out the file's name and carries all 64 random bits
// as sixteen digits, again lowest first. At 30 bytes its length no longer depends on the file's.
TEST_P(DraftNameOfALongName, OfANameTooLongIsNoFilesDraft) {
    const std::string& fileName = GetParam().fileName;
    const NativeName name = draftName(fileName, 0x0123456789abcdefULL);
    EXPECT_EQ(name, ".tilesift-fedcba9876543210.tmp") << fileName.size();
    EXPECT_LE(name.size(), MAX_NAME_LENGTH);
    // The third name is the one nearest to a match: with a dot before it and .tmp after it, it
    // spells the made name exactly. The others are the file itself, the longest name that has
    // drafts in the usual form, and the report named like a draft.
    for (const std::string& other : {fileName, N228, std::string("tilesift-fedcba9876543210"), ITS_REPORT}) {
        EXPECT_FALSE(isDraftNameOf(name, other)) << other;
    }
    EXPECT_NE(name, DRAFT_LIKE_INPUT);
}

// The lengths are 229, 255 and 255 bytes, so the first row is the shortest name that needs the
// other form.
INSTANTIATE_TEST_SUITE_P(Table, DraftNameOfALongName,
                         testing::Values(LongNameCase{"OneCharacterTooLong", N229},
                                         LongNameCase{"AnInputsReportNamedLikeADraft", ITS_REPORT},
                                         LongNameCase{"LongestFileName", std::string(255, 'x')}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Links.

constexpr std::uint32_t ROOT = 0;
// The user who runs the program in most of the link rows. The numbers matter just in being
// different from each other and from ROOT.
constexpr std::uint32_t ALICE = 1000;
// Another ordinary user, the owner of the links that must not be followed.
constexpr std::uint32_t MALLORY = 1001;
// Octal: the sticky bit and full access for everyone, as /tmp usually has.
constexpr std::uint32_t SHARED_STICKY = 01777;

struct LinkCase {
    std::string name;
    // In order: the link's owner, the folder's owner, the folder's mode, the user who follows, and
    // whether the system protects links. The first four are plain numbers, so the compiler does
    // not notice two that are swapped.
    LinkFacts link;
    bool followed;
};

class LinkRule : public testing::TestWithParam<LinkCase> {};

// A link is refused where four things meet: protection is on, the folder is both sticky and
// writable by others, the link's owner is not the user, and the link's owner is not the folder's
// owner.
TEST_P(LinkRule, FollowsAsTheSystemWould) {
    EXPECT_EQ(systemFollowsLink(GetParam().link), GetParam().followed);
}

// The accepted rows each take away one of the conditions for refusal; 01775, for example, keeps
// the sticky bit but lacks writing for others. PlantedForRoot shows that root gets no exception: a
// link of another user is refused for root too.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkRule,
    testing::Values(LinkCase{"PlantedInASharedStickyFolder", {MALLORY, ROOT, SHARED_STICKY, ALICE, true}, false},
                    LinkCase{"PlantedForRoot", {MALLORY, ROOT, SHARED_STICKY, ROOT, true}, false},
                    LinkCase{"WhereTheSystemFollowsThem", {MALLORY, ROOT, SHARED_STICKY, ALICE, false}, true},
                    LinkCase{"OwnLink", {ALICE, ROOT, SHARED_STICKY, ALICE, true}, true},
                    LinkCase{"TheFoldersOwners", {ROOT, ROOT, SHARED_STICKY, ALICE, true}, true},
                    LinkCase{"InAFolderThatIsNotSticky", {MALLORY, ROOT, 0777, ALICE, true}, true},
                    LinkCase{"InAStickyFolderOthersMayNotWrite", {MALLORY, ROOT, 01775, ALICE, true}, true},
                    LinkCase{"InAnotherUsersFolderOfTheirOwn", {MALLORY, MALLORY, SHARED_STICKY, ALICE, true}, true}),
    testing::PrintToStringParamName());

// A made-up tree of links for followLinks: name → what it is.
struct LinkTree {
    // Paths compare part by part and are not normalised, so a key must be spelled as followLinks
    // will ask for it, with any .. left in.
    std::map<std::filesystem::path, LinkLook> links;

    // A name that is not in the map gives a default LinkLook, which ends the chain as a name that
    // is no link. This tree does not return an empty optional; that answer stands for a name that
    // cannot be looked at.
    std::optional<LinkLook> operator()(const std::filesystem::path& name) const {
        const auto found = links.find(name);
        return found == links.end() ? LinkLook{} : found->second;
    }
};

// By default the user owns both the link and its folder, and the folder is not shared, so the link
// rule lets it through. A test passes other facts just for the link that is to be refused.
LinkLook linkTo(std::filesystem::path target, LinkFacts facts = {ALICE, ALICE, 0755, ALICE, true}) {
    return LinkLook{true, facts, std::move(target)};
}

TEST(FollowLinks, FollowsRelativeAndAbsoluteLinksToWhereTheChainEnds) {
    const LinkTree tree{
        {{"shared/x.txt", linkTo("../old/report.txt")}, {"shared/../old/report.txt", linkTo("/reports/final.txt")}}};
    EXPECT_EQ(followLinks("shared/x.txt", tree), std::filesystem::path("/reports/final.txt"));
    // A name that is no link comes back unchanged, not made absolute.
    EXPECT_EQ(followLinks("plain.txt", tree), std::filesystem::path("plain.txt"));
}

TEST(FollowLinks, RefusesAPlantedLinkAnywhereInTheChainALoopAndAnUnreadableLink) {
    // The first link is harmless and the second is not. The whole chain is refused then; stopping
    // at b.txt and returning it would hand the caller the planted link itself.
    const LinkTree planted{
        {{"a.txt", linkTo("b.txt")}, {"b.txt", linkTo("/etc/precious", {MALLORY, ROOT, SHARED_STICKY, ALICE, true})}}};
    EXPECT_EQ(followLinks("a.txt", planted), std::nullopt);
    // Both links pass the link rule, so nothing but a bound on the chain can end this. Without one
    // the call would not return.
    const LinkTree loop{{{"a.txt", linkTo("b.txt")}, {"b.txt", linkTo("a.txt")}}};
    EXPECT_EQ(followLinks("a.txt", loop), std::nullopt);
    // The empty optional says that the name could not be looked at. It must lead to a refusal and
    // not be taken for a plain file.
    const auto unreadable = [](const std::filesystem::path&) { return std::optional<LinkLook>(); };
    EXPECT_EQ(followLinks("a.txt", unreadable), std::nullopt);
}

// ---------------------------------------------------------------------------
// What a replaced file passes on.

TEST(KeptMode, KeepsPermissionsButNeverSetuidSetgidOrSticky) {
    // The mode is as stat gives it: 0100000 is the type of a regular file, which must go as well,
    // leaving 0600.
    EXPECT_EQ(keptMode(0100600), 0600u);
    // 06000 is setuid and setgid together; the nine permission bits below stay as they are.
    EXPECT_EQ(keptMode(06777), 0777u);
    EXPECT_EQ(keptMode(01644), 0644u);
}

// Starts from 0666, so a new file is not executable whatever the umask: 0666 less 022 is 0644. A
// umask of 0 gives everyone reading and writing.
TEST(NewFileMode, IsReadAndWriteLessTheUmask) {
    EXPECT_EQ(newFileMode(022), 0644u);
    EXPECT_EQ(newFileMode(077), 0600u);
    EXPECT_EQ(newFileMode(0), 0666u);
}

TEST(KeptFileAttributes, KeepsWhatAUserSetsAndNothingTheSystemKeeps) {
    // The values of the Windows file attributes, written out so that the test needs no Windows
    // header.
    constexpr std::uint32_t READONLY = 0x1, HIDDEN = 0x2, SYSTEM = 0x4, DIRECTORY = 0x10, ARCHIVE = 0x20, NORMAL = 0x80,
                            TEMPORARY = 0x100, REPARSE_POINT = 0x400, COMPRESSED = 0x800, NOT_INDEXED = 0x2000;
    EXPECT_EQ(keptFileAttributes(HIDDEN | ARCHIVE | NOT_INDEXED | SYSTEM), HIDDEN | ARCHIVE | NOT_INDEXED | SYSTEM);
    // Six attributes go in and one comes out, so the rule has to pick what it keeps. READONLY is
    // among those dropped, although a user can set it.
    EXPECT_EQ(keptFileAttributes(READONLY | DIRECTORY | TEMPORARY | REPARSE_POINT | COMPRESSED | HIDDEN), HIDDEN);
    EXPECT_EQ(keptFileAttributes(NORMAL), NORMAL);
    // Nothing is left once READONLY is dropped. The result is then NORMAL, the Windows value for a
    // file without other attributes, and not 0.
    EXPECT_EQ(keptFileAttributes(READONLY), NORMAL);
}

// What a Windows draft is given of the file it replaces: on Windows the
// whole access control list, inheriting from the folder as the file's did
// or not; under Wine, whose lists are permission bits and which gives a
// list's user entry to the group too and reading with executing, no bits
// at all and then what the attributes give the owner (read and write, or
// read alone where the file was read-only, or where that is not known).
constexpr std::uint32_t READONLY = 0x1, HIDDEN = 0x2, ARCHIVE = 0x20, NORMAL = 0x80;

struct SecurityCase {
    std::string name;
    // In order: whether the access list could be read, whether it is protected from inheriting,
    // the attributes, with 0 where they are not known, and whether this is Wine.
    ReplacedSecurity replaced;
    ListGiven list;
    std::uint32_t attributes;
    // Attributes for a later, second step; 0 where there is none. The rows that fill it are those
    // under Wine whose file was read-only or had unknown attributes.
    std::uint32_t thenAttributes;
};

class DraftSecurities : public testing::TestWithParam<SecurityCase> {};

// Just the decision is tested, on plain values, so the rows for Windows and Wine run on any
// system.
TEST_P(DraftSecurities, KeepTheWholeListOnWindowsAndNoMoreThanTheFileAllowedUnderWine) {
    const DraftSecurity given = draftSecurity(GetParam().replaced);
    EXPECT_EQ(given.list, GetParam().list);
    EXPECT_EQ(given.attributes, GetParam().attributes);
    EXPECT_EQ(given.thenAttributes, GetParam().thenAttributes);
}

// WineReadOnlyAlone shows both steps: taking READONLY off leaves nothing, so the draft first gets
// NORMAL and later READONLY. Unknown attributes are handled under Wine as if the file had been
// read-only, the narrower choice, while on Windows they stay 0 and are not made up. Under Wine the
// list given does not depend on what was read: all those rows expect grantsNothing.
INSTANTIATE_TEST_SUITE_P(
    Table, DraftSecurities,
    testing::Values(
        SecurityCase{"InheritingList", {true, false, ARCHIVE, false}, ListGiven::inheriting, ARCHIVE, 0},
        SecurityCase{
            "ProtectedList", {true, true, HIDDEN | ARCHIVE, false}, ListGiven::protectedList, HIDDEN | ARCHIVE, 0},
        SecurityCase{"ListUnread", {false, false, ARCHIVE, false}, ListGiven::none, ARCHIVE, 0},
        SecurityCase{"AttributesUnread", {true, false, 0, false}, ListGiven::inheriting, 0, 0},
        // A read-only draft could not be marked for removal.
        SecurityCase{"ReadOnlyNeverGiven", {true, false, READONLY | ARCHIVE, false}, ListGiven::inheriting, ARCHIVE, 0},
        SecurityCase{"WineList", {true, false, ARCHIVE, true}, ListGiven::grantsNothing, ARCHIVE, 0},
        SecurityCase{"WineProtectedList", {true, true, NORMAL, true}, ListGiven::grantsNothing, NORMAL, 0},
        SecurityCase{"WineListUnread", {false, false, HIDDEN, true}, ListGiven::grantsNothing, HIDDEN, 0},
        SecurityCase{"WineReadOnly",
                     {true, false, READONLY | ARCHIVE, true},
                     ListGiven::grantsNothing,
                     ARCHIVE,
                     ARCHIVE | READONLY},
        SecurityCase{"WineReadOnlyAlone", {true, false, READONLY, true}, ListGiven::grantsNothing, NORMAL, READONLY},
        SecurityCase{"WineAttributesUnread", {true, false, 0, true}, ListGiven::grantsNothing, NORMAL, READONLY}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Leftover drafts: removed only where every fact says so.

const FileIdentity INPUT{7, 70};
// Shares its device number with the input and the draft, so the file number alone tells the three
// apart.
const FileIdentity COMPANION{7, 71};
const FileIdentity DRAFT{7, 99};

// Facts that together allow removal. The rows start from these and spoil one, which shows that
// each single fact is enough to keep the file. The hour must not be shorter than LEFTOVER_AFTER,
// or AbandonedDraft fails.
LeftoverFacts leftover() {
    return {.identity = DRAFT,
            .regular = true,
            .links = 1,
            .ownedByUser = true,
            .lockedByARun = false,
            .unchangedFor = 3600s};
}

struct LeftoverCase {
    std::string name;
    LeftoverFacts facts;
    bool removed;
};

// A template because each lambda has a type of its own. The change runs while the table is built,
// so a row stores finished facts and no function. The default for removed is false, and the two
// rows that expect removal say so.
template <typename Change>
LeftoverCase leftoverCase(std::string name, Change change, bool removed = false) {
    LeftoverFacts facts = leftover();
    change(facts);
    return {std::move(name), facts, removed};
}

class Leftovers : public testing::TestWithParam<LeftoverCase> {};

TEST_P(Leftovers, AreRemovedOnlyWhereEveryFactSaysSo) {
    // Both files of an input pair are handed over. A draft's name alone proves nothing, since an
    // input may be named like one, so the identities decide.
    const FileIdentity inputs[] = {INPUT, COMPANION};
    EXPECT_EQ(isLeftoverDraft(GetParam().facts, inputs), GetParam().removed);
}

// The age limit is inclusive: a file unchanged for exactly LEFTOVER_AFTER is removed, one second
// less keeps it. A link count of 2 keeps it too, as the same file then has another name that
// somebody may use.
INSTANTIATE_TEST_SUITE_P(
    Table, Leftovers,
    testing::Values(leftoverCase(
                        "AbandonedDraft", [](LeftoverFacts&) {}, true),
                    leftoverCase(
                        "JustOldEnough", [](LeftoverFacts& f) { f.unchangedFor = LEFTOVER_AFTER; }, true),
                    leftoverCase("TheInput", [](LeftoverFacts& f) { f.identity = INPUT; }),
                    leftoverCase("TheCompanion", [](LeftoverFacts& f) { f.identity = COMPANION; }),
                    leftoverCase("ALinkOrNoRegularFile", [](LeftoverFacts& f) { f.regular = false; }),
                    leftoverCase("AHardLinkToAnotherName", [](LeftoverFacts& f) { f.links = 2; }),
                    leftoverCase("AnotherUsers", [](LeftoverFacts& f) { f.ownedByUser = false; }),
                    leftoverCase("BeingWritten", [](LeftoverFacts& f) { f.lockedByARun = true; }),
                    leftoverCase("Fresh", [](LeftoverFacts& f) { f.unchangedFor = LEFTOVER_AFTER - 1s; })),
    testing::PrintToStringParamName());

TEST(IsOwnName, TellsAFileByItsOwnNameFromOneBehindALink) {
    const std::filesystem::path folder = "/work/maps";
    // True needs both parts, the folder and the name in it. The first argument is the path where
    // the file really lies.
    EXPECT_TRUE(isOwnName("/work/maps/.t.txt.0123456789ab.tilesift-tmp", folder, ".t.txt.0123456789ab.tilesift-tmp"));
    EXPECT_FALSE(isOwnName("/work/elsewhere/precious.txt", folder, ".t.txt.0123456789ab.tilesift-tmp"));
    // The name is the right one but the folder is not, so comparing the last part alone would go
    // wrong here.
    EXPECT_FALSE(isOwnName("/work/other/.t.txt.0123456789ab.tilesift-tmp", folder, ".t.txt.0123456789ab.tilesift-tmp"));
    // An empty path means that the file's place is not known, and an unknown place is not
    // accepted.
    EXPECT_FALSE(isOwnName("", folder, "x"));
    // Without a folder there is nothing to compare with, so this is refused as well.
    EXPECT_FALSE(isOwnName("/work/maps/x", "", "x"));
}

// ---------------------------------------------------------------------------
// Memory, waits, errors, interruptions.

TEST(KeptBytesFit, CountTheBytesAgainstTheMemoryLeftWithRoomToSpare) {
    constexpr std::uint64_t MIB = 1 << 20;
    // Where the memory left is not known, even 2 GiB are taken to fit. The shift needs the 64-bit
    // type, as 2 << 30 overflows an int.
    EXPECT_TRUE(keptBytesFit(std::uint64_t{2} << 30, std::nullopt));
    EXPECT_FALSE(keptBytesFit(std::uint64_t{2} << 30, 512 * MIB));
    EXPECT_TRUE(keptBytesFit(100 * MIB, 512 * MIB));
    // An exact fit is not enough, since nothing would be left for the rest of the program.
    EXPECT_FALSE(keptBytesFit(512 * MIB, 512 * MIB));
    // The room to spare is asked for even when no byte is to be kept.
    EXPECT_FALSE(keptBytesFit(0, 0));
}

// ---------------------------------------------------------------------------
// Writing in place.

struct OverwrittenCase {
    std::string name;
    std::uint64_t offset;
    std::uint64_t size;
    // The file's length before the first write. Bytes from there on did not exist, so there is
    // nothing of them to keep.
    std::uint64_t oldSize;
    // An offset and a size, not an offset and an end: {950, 50} reaches to 1000.
    ByteRange kept;
};

class Overwritten : public testing::TestWithParam<OverwrittenCase> {};

// The size kept is that of the block, cut at the old end. A block of 100 at 950 over 1000 old
// bytes covers 50 of them.
TEST_P(Overwritten, AreTheOldBytesUnderTheBlockOnly) {
    const OverwrittenCase& c = GetParam();
    EXPECT_EQ(overwrittenBytes(c.offset, c.size, c.oldSize), c.kept);
}

// A block that starts at the old end keeps 0 bytes but still reports its own offset. The room
// after the offset is 0 there and must not turn into a huge unsigned number further on.
INSTANTIATE_TEST_SUITE_P(Table, Overwritten,
                         testing::Values(OverwrittenCase{"FirstBlockOverALongerFile", 0, 100, 1000, {0, 100}},
                                         OverwrittenCase{"ABlockInTheMiddle", 300, 100, 1000, {300, 100}},
                                         OverwrittenCase{"ABlockReachingPastTheOldEnd", 950, 100, 1000, {950, 50}},
                                         OverwrittenCase{"ABlockEndingAtTheOldEnd", 900, 100, 1000, {900, 100}},
                                         OverwrittenCase{"ABlockBeyondTheOldEnd", 1000, 100, 1000, {1000, 0}},
                                         OverwrittenCase{"OverAnEmptyFile", 0, 100, 0, {0, 0}},
                                         OverwrittenCase{"AnEmptyBlock", 10, 0, 1000, {10, 0}},
                                         // A huge old file: only the block's bytes, however much lies beyond.
                                         OverwrittenCase{
                                             "OverFourGibibytes", 4096, 4096, std::uint64_t{4} << 30, {4096, 4096}}),
                         testing::PrintToStringParamName());

// The unnamed namespace keeps this type apart from the RoomCase of the control group tests, which
// has other fields.
struct RoomCase {
    std::string name;
    std::uint64_t needed;
    std::uint64_t room;
    // The upper bound for the room. It is not below needed in any row, as no more old bytes can be
    // kept than the old file had.
    std::uint64_t oldSize;
    std::uint64_t grown;
};

class KeptRoom : public testing::TestWithParam<RoomCase> {};

// The room grows to the largest of what is needed, twice the present room and 64 KiB, then is cut
// to the old size. Room that already suffices is returned unchanged.
TEST_P(KeptRoom, GrowsByDoublingUpToTheOldSize) {
    const RoomCase& c = GetParam();
    EXPECT_EQ(keptRoom(c.needed, c.room, c.oldSize), c.grown);
}

constexpr std::uint64_t KIB = 1024;
constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

// With 64 KiB in hand and 65 KiB needed the room becomes 128 KiB, or 100 KiB where the old file
// has no more. For 300 KiB, doubling falls short, so the need itself is taken. SmallBesideHuge
// guards against room made for the whole old file at once: 3 KiB needed beside 4 GiB take 64 KiB.
INSTANTIATE_TEST_SUITE_P(
    Table, KeptRoom,
    testing::Values(RoomCase{"EnoughAlready", 100, 64 * KIB, GIB, 64 * KIB},
                    RoomCase{"AtLeast64KiBAtFirst", 100, 0, GIB, 64 * KIB},
                    RoomCase{"NoMoreThanTheOldFileAtFirst", 100, 0, 1000, 1000},
                    RoomCase{"Doubled", 65 * KIB, 64 * KIB, GIB, 128 * KIB},
                    RoomCase{"WhatIsNeededWhereDoublingIsNotEnough", 300 * KIB, 64 * KIB, GIB, 300 * KIB},
                    RoomCase{"DoubledButNoMoreThanTheOldFile", 65 * KIB, 64 * KIB, 100 * KIB, 100 * KIB},
                    // Beside a planted file of 4 GiB, what a small report writes.
                    RoomCase{"SmallBesideHuge", 3 * KIB, 0, 4 * GIB, 64 * KIB}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Inputs, leftovers picked, routes.

TEST(InputNames, AreEachPathAndItsCompanionsPath) {
    // The companion's name drops the last four characters and adds G.bin, whatever those four
    // were: the draft-like name loses -tmp and becomes .x.txt.0123456789ab.tilesiftG.bin. With two
    // characters, ab is too short for that and has no companion, yet it stays in the list itself.
    const std::vector<std::string> paths{"page1.bin", "maps/level105.bin", "ab", ".x.txt.0123456789ab.tilesift-tmp"};
    EXPECT_EQ(inputNames(paths),
              (std::vector<std::string>{"page1.bin", "page1G.bin", "maps/level105.bin", "maps/level105G.bin", "ab",
                                        ".x.txt.0123456789ab.tilesift-tmp", ".x.txt.0123456789ab.tilesiftG.bin"}));
    // No paths give an empty list, not a companion of an empty name.
    EXPECT_TRUE(inputNames({}).empty());
}

NativeName nameNumber(int number) {
    const std::string text = ".t.txt." + std::to_string(number);
    // Built character by character, so it also works where NativeName holds wider characters than
    // std::string.
    return NativeName(text.begin(), text.end());
}

// Five names are below the limit, so none is dropped and they stay in the order read. With
// LEFTOVERS_JUDGED under five this expectation would no longer hold.
TEST(PickLeftover, TakesEveryNameWhileThereAreFew) {
    LeftoverPicks picks;
    std::uint64_t state = 7;
    for (int n = 0; n < 5; ++n) {
        pickLeftover(picks, nameNumber(n), nextRandom(state));
    }
    EXPECT_EQ(picks.names,
              (std::vector<NativeName>{nameNumber(0), nameNumber(1), nameNumber(2), nameNumber(3), nameNumber(4)}));
}

// However many names are planted, at most LEFTOVERS_JUDGED are picked, all
// of them among those read, none twice; and each name, the last read as
// much as the first, is picked about as often as any other over many runs,
// so that none is shielded for ever.
TEST(PickLeftover, PicksAFewOfManyEachAboutAsOften) {
    constexpr int NAMES = 100;
    constexpr int RUNS = 4000;
    std::vector<int> timesPicked(NAMES, 0);
    // Declared outside the loop over the runs, so that the random numbers carry on from run to
    // run. Started afresh in each, they would pick the same names 4000 times.
    std::uint64_t state = 1;
    for (int run = 0; run < RUNS; ++run) {
        // New for each run, as seen counts on from what it holds and must start at zero.
        LeftoverPicks picks;
        for (int n = 0; n < NAMES; ++n) {
            pickLeftover(picks, nameNumber(n), nextRandom(state));
        }
        ASSERT_EQ(picks.names.size(), LEFTOVERS_JUDGED);
        // Names that were read but not picked count as well.
        ASSERT_EQ(picks.seen, std::uint64_t{NAMES});
        for (const NativeName& name : picks.names) {
            // Skips the seven characters of ".t.txt." that nameNumber puts before the number. The
            // two must change together.
            const auto number = std::stoi(std::string(name.begin() + 7, name.end()));
            // Checked before the number is used as an index, and with an assertion that ends the
            // test, so a strange name cannot write outside the vector.
            ASSERT_TRUE(number >= 0 && number < NAMES);
            ++timesPicked[static_cast<std::size_t>(number)];
        }
        // Sorted because adjacent_find compares neighbours and would miss equal names that lie
        // apart.
        std::vector<NativeName> sorted = picks.names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name picked twice";
    }
    // Each name is expected 640 times (16 of 100, 4000 runs), with a
    // standard deviation of about 23.
    for (int n = 0; n < NAMES; ++n) {
        // The bounds are 120 away from 640, over five standard deviations, so chance hardly
        // reaches them. A picker that kept the first 16 names would count 4000 for those and 0 for
        // the others and fail at once.
        EXPECT_GT(timesPicked[static_cast<std::size_t>(n)], 520) << "name " << n;
        EXPECT_LT(timesPicked[static_cast<std::size_t>(n)], 760) << "name " << n;
    }
}

// The append-only bit is tested on its own: other flags beside it change nothing, so comparing the
// whole value with 0x20 would fail the second line.
TEST(OnlyGrows, WhereTheFolderIsAppendOnly) {
    EXPECT_TRUE(onlyGrows(0x20U));             // FS_APPEND_FL
    EXPECT_TRUE(onlyGrows(0x20U | 0x80000U));  // with FS_EXTENT_FL, as ext4 has it
    EXPECT_FALSE(onlyGrows(0x80000U));
    EXPECT_FALSE(onlyGrows(0x10U));  // FS_IMMUTABLE_FL alone
    // Flags that cannot be read count as an ordinary folder, as on file systems that have no such
    // flags.
    EXPECT_FALSE(onlyGrows(std::nullopt));
}

struct RouteCase {
    std::string name;
    Route failed;  // Route::none: the first route
    OpenError error;
    // Whether a file already has the output's name. It decides between inPlace and newInPlace
    // where no draft can be made.
    bool outputThere;
    // Names can be added to such a folder but not removed or replaced.
    bool folderOnlyGrows;
    Route next;
};

class Routes : public testing::TestWithParam<RouteCase> {};

TEST_P(Routes, TryTheNextWayWhereOneCannotBeTaken) {
    const RouteCase& c = GetParam();
    // The first route has no failure before it, so it comes from another function and the row's
    // error is not used.
    if (c.failed == Route::none) {
        EXPECT_EQ(firstRoute(c.outputThere, c.folderOnlyGrows), c.next);
    } else {
        EXPECT_EQ(nextRoute(c.failed, c.error, c.outputThere, c.folderOnlyGrows), c.next);
    }
}

// Another name for Route::none, so that the rows of the first route do not read as if no route had
// been expected.
constexpr Route FIRST = Route::none;

// From an unnamed draft, unsupported leads to a named one and refused leads straight to writing in
// place, since a folder that refuses one new file refuses the other. A folder that just grows
// skips the named draft, whose name could not be removed again. An output already there is then
// written in place from the start, while a new one can still begin unnamed: giving it its name
// adds one and removes none. Errors of other kinds, and a failure in place, end the search.
INSTANTIATE_TEST_SUITE_P(
    Table, Routes,
    testing::Values(
        RouteCase{"FirstAnUnnamedDraft", FIRST, OpenError::none, true, false, Route::unnamedDraft},
        RouteCase{"FirstAnUnnamedDraftForANewOutput", FIRST, OpenError::none, false, false, Route::unnamedDraft},
        RouteCase{"FirstInPlaceWhereTheFolderOnlyGrows", FIRST, OpenError::none, true, true, Route::inPlace},
        RouteCase{"FirstAnUnnamedDraftForANewOutputThere", FIRST, OpenError::none, false, true, Route::unnamedDraft},
        RouteCase{"NamedWithoutUnnamedFiles", Route::unnamedDraft, OpenError::unsupported, true, false,
                  Route::namedDraft},
        RouteCase{"NewOutputInPlaceWithoutUnnamedFilesWhereTheFolderOnlyGrows", Route::unnamedDraft,
                  OpenError::unsupported, false, true, Route::newInPlace},
        RouteCase{"InPlaceWhereNoFileMayBeMade", Route::unnamedDraft, OpenError::refused, true, false, Route::inPlace},
        RouteCase{"NewOutputInPlaceWhereNoDraftMayBeMade", Route::unnamedDraft, OpenError::refused, false, false,
                  Route::newInPlace},
        RouteCase{"NamedDraftRefused", Route::namedDraft, OpenError::refused, true, false, Route::inPlace},
        RouteCase{"NamedDraftRefusedForANewOutput", Route::namedDraft, OpenError::refused, false, false,
                  Route::newInPlace},
        RouteCase{"NoneAfterAnotherError", Route::unnamedDraft, OpenError::other, true, false, Route::none},
        RouteCase{"NoneAfterANamedDraftsOtherError", Route::namedDraft, OpenError::exists, true, false, Route::none},
        RouteCase{"NoneAfterInPlace", Route::inPlace, OpenError::refused, true, false, Route::none},
        RouteCase{"NoneAfterANewOutputInPlace", Route::newInPlace, OpenError::refused, false, false, Route::none}),
    testing::PrintToStringParamName());

// Where a name once given stays, no draft is named: the name the output
// took meanwhile is given up rather than replaced.
TEST(MayNameDrafts, OnlyWhereNamesCanBeTakenAwayAgain) {
    // The argument is whether the folder only grows, as for the routes above.
    EXPECT_TRUE(mayNameDrafts(false));
    EXPECT_FALSE(mayNameDrafts(true));
}

// The pauses of a wait, each taken whole: from 10 ms, doubling, never longer
// than a tenth of the patience, and together exactly the patience.
struct PatienceCase {
    std::string name;
    std::chrono::milliseconds patience;
};

class NextPauseOfAWait : public testing::TestWithParam<PatienceCase> {};

// No time passes in this test: the clock is a variable that moves on by each pause, so even a long
// patience is tested at once.
TEST_P(NextPauseOfAWait, DoublesFromTenMillisecondsUntilTheDeadline) {
    const std::chrono::milliseconds patience = GetParam().patience;
    Wait wait = waitOf(patience);
    std::vector<std::chrono::milliseconds> pauses;
    // Starts away from the clock's zero, so a deadline counted from zero instead of from the first
    // pause would show.
    std::chrono::steady_clock::time_point now{1h};
    while (const std::optional<std::chrono::milliseconds> next = nextPause(wait, now)) {
        // Ends the test if the pauses do not, for example if they shrank to 0 ms and the time
        // stood still.
        ASSERT_LT(pauses.size(), 1000u);
        pauses.push_back(*next);
        now += *next;
    }
    // The last pause is cut to the time that is left, so the pauses add up to the patience without
    // going over.
    EXPECT_EQ(now, std::chrono::steady_clock::time_point{1h} + patience);
    // Needed before the three elements are read by index. The fixed values also imply a patience
    // of at least 400 ms, or a tenth of it would cut the pause of 40 ms.
    ASSERT_GE(pauses.size(), 4u);
    EXPECT_EQ(pauses[0], 10ms);
    EXPECT_EQ(pauses[1], 20ms);
    EXPECT_EQ(pauses[2], 40ms);
    for (const std::chrono::milliseconds each : pauses) {
        EXPECT_LE(each, patience / 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NextPauseOfAWait,
                         testing::Values(PatienceCase{"ForAHeldOutput", HELD_PATIENCE},
                                         PatienceCase{"ForItsTurn", TURN_PATIENCE}),
                         testing::PrintToStringParamName());

// A wait's deadline is fixed by its first pause: time spent elsewhere (a
// run held up, the file under the name changing, the same wait taken up
// again later for the same output) never buys more.
TEST(NextPause, KeepsTheDeadlineOfTheFirstPause) {
    const std::chrono::steady_clock::time_point start{1h};
    Wait wait = waitOf(TURN_PATIENCE);
    // The first call fixes the deadline at start + TURN_PATIENCE; waitOf alone does not start the
    // time.
    EXPECT_EQ(nextPause(wait, start), 10ms);
    // The doubling follows the number of calls, not the time gone by: this is the second pause, so
    // 20 ms, though 9.9 s have passed.
    EXPECT_EQ(nextPause(wait, start + 9900ms), 20ms);
    // The third pause would be 40 ms, but 5 ms are left. The times here assume a TURN_PATIENCE of
    // 10 s and have to change with it.
    EXPECT_EQ(nextPause(wait, start + 9995ms), 5ms);  // the last pause ends at the deadline
    // At the deadline itself the wait is already over; a pause of 0 ms would make a caller try
    // again without end.
    EXPECT_EQ(nextPause(wait, start + TURN_PATIENCE), std::nullopt);
    EXPECT_EQ(nextPause(wait, start + 1h), std::nullopt);

    Wait stopped = waitOf(HELD_PATIENCE);
    EXPECT_EQ(nextPause(stopped, start), 10ms);
    EXPECT_EQ(nextPause(stopped, start + 3s), std::nullopt);  // held up beyond the patience meanwhile
}

// Windows system error codes as plain numbers, so the tables also build where no Windows header
// exists. The later Windows rows write the same codes as bare numbers, 5 for access denied and 32
// for a sharing violation.
constexpr std::uint32_t ACCESS_DENIED = 5, SHARING_VIOLATION = 32, LOCK_VIOLATION = 33, NOT_SUPPORTED = 50,
                        INVALID_PARAMETER = 87, UNABLE_TO_REMOVE_REPLACED = 1175, FILE_NOT_FOUND = 2,
                        INVALID_FUNCTION = 1;

// What a Windows error from opening a file, or from putting one in the
// place of another, means: each row one error and one question.
struct WindowsErrorCase {
    std::string name;
    // The function under test is part of the row, which lets one test body ask three different
    // questions.
    bool (*means)(std::uint32_t windowsError);
    std::uint32_t error;
    bool expected;
};

class WindowsErrors : public testing::TestWithParam<WindowsErrorCase> {};

TEST_P(WindowsErrors, HeldIsASharingOrLockViolationAndOnReplacingAccessDeniedToo) {
    EXPECT_EQ(GetParam().means(GetParam().error), GetParam().expected) << GetParam().error;
}

// Access denied is where the two questions part: on opening it is a lasting refusal, while on
// replacing it can also come from a program that has the file open, so there it counts as held.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsErrors,
    testing::Values(WindowsErrorCase{"SharingViolationOnOpening", isHeldOnOpening, SHARING_VIOLATION, true},
                    WindowsErrorCase{"LockViolationOnOpening", isHeldOnOpening, LOCK_VIOLATION, true},
                    // A report that may not be written is not waited for.
                    WindowsErrorCase{"AccessDeniedOnOpening", isHeldOnOpening, ACCESS_DENIED, false},
                    WindowsErrorCase{"FileNotFoundOnOpening", isHeldOnOpening, FILE_NOT_FOUND, false},
                    WindowsErrorCase{"SharingViolationOnReplacing", isHeldOnReplacing, SHARING_VIOLATION, true},
                    WindowsErrorCase{"LockViolationOnReplacing", isHeldOnReplacing, LOCK_VIOLATION, true},
                    WindowsErrorCase{"AccessDeniedOnReplacing", isHeldOnReplacing, ACCESS_DENIED, true},
                    WindowsErrorCase{"UnableToRemoveReplacedOnReplacing", isHeldOnReplacing, UNABLE_TO_REMOVE_REPLACED,
                                     true},
                    WindowsErrorCase{"FileNotFoundOnReplacing", isHeldOnReplacing, FILE_NOT_FOUND, false},
                    WindowsErrorCase{"InvalidParameterOnReplacing", isHeldOnReplacing, INVALID_PARAMETER, false},
                    WindowsErrorCase{"InvalidParameterIsUnsupported", isUnsupportedError, INVALID_PARAMETER, true},
                    WindowsErrorCase{"NotSupportedIsUnsupported", isUnsupportedError, NOT_SUPPORTED, true},
                    WindowsErrorCase{"InvalidFunctionIsUnsupported", isUnsupportedError, INVALID_FUNCTION, true},
                    WindowsErrorCase{"AccessDeniedIsSupported", isUnsupportedError, ACCESS_DENIED, false}),
    testing::PrintToStringParamName());

// What a failed open says, from the error the system gave.
struct OpenFailure {
    std::string name;
    // Chooses which of two functions reads the error, as the same number means different things: 2
    // is file not found on both, but 5 is access denied on Windows alone.
    bool windows;
    std::uint32_t error;  // an errno value, or a Windows error code
    OpenError says;
};

class OpenErrors : public testing::TestWithParam<OpenFailure> {};

TEST_P(OpenErrors, SayWhyAFileDidNotOpen) {
    const OpenFailure& row = GetParam();
    // Both functions take plain numbers, so the Windows rows run on Linux too.
    EXPECT_EQ(row.windows ? openErrorOfWindows(row.error) : openErrorOfErrno(static_cast<int>(row.error)), row.says);
}

// ENXIO is what opening a FIFO for writing without waiting gives when nobody reads from it, hence
// irregular. Refusals of quite different kinds, from missing rights to a name that is too long,
// share one value, because a caller goes on in the same way after them.
INSTANTIATE_TEST_SUITE_P(Linux, OpenErrors,
                         testing::Values(OpenFailure{"NoSuchFile", false, ENOENT, OpenError::notFound},
                                         OpenFailure{"NameTaken", false, EEXIST, OpenError::exists},
                                         OpenFailure{"AccessDenied", false, EACCES, OpenError::refused},
                                         OpenFailure{"NotPermitted", false, EPERM, OpenError::refused},
                                         OpenFailure{"NameTooLong", false, ENAMETOOLONG, OpenError::refused},
                                         OpenFailure{"LinkNotFollowed", false, ELOOP, OpenError::refused},
                                         OpenFailure{"FifoWithoutReader", false, ENXIO, OpenError::irregular},
                                         OpenFailure{"Folder", false, EISDIR, OpenError::other},
                                         OpenFailure{"DiskFull", false, ENOSPC, OpenError::other}),
                         testing::PrintToStringParamName());

// A second table for the same test needs its own prefix, or the two would clash. A missing folder,
// 3, is not the same as a missing file, 2: just the latter is notFound, and the former ends as
// other.
INSTANTIATE_TEST_SUITE_P(Windows, OpenErrors,
                         testing::Values(OpenFailure{"FileNotFound", true, 2, OpenError::notFound},
                                         OpenFailure{"FileExists", true, 80, OpenError::exists},
                                         OpenFailure{"AlreadyExists", true, 183, OpenError::exists},
                                         OpenFailure{"AccessDenied", true, 5, OpenError::refused},
                                         OpenFailure{"FileNameTooLong", true, 206, OpenError::refused},
                                         OpenFailure{"SharingViolation", true, 32, OpenError::held},
                                         OpenFailure{"LockViolation", true, 33, OpenError::held},
                                         OpenFailure{"PathNotFound", true, 3, OpenError::other},
                                         OpenFailure{"InvalidParameter", true, 87, OpenError::other}),
                         testing::PrintToStringParamName());

// What a failed open of a file without a name says.
struct UnnamedFailure {
    std::string name;
    int error;
    OpenError says;
};

class UnnamedOpenErrors : public testing::TestWithParam<UnnamedFailure> {};

// The same errno can mean something else here than for an ordinary open, which is why there is a
// second function: EISDIR gives unsupported here and other there.
TEST_P(UnnamedOpenErrors, SayUnsupportedWhereTheSystemMakesNoSuchFile) {
    EXPECT_EQ(unnamedOpenErrorOfErrno(GetParam().error), GetParam().says);
}

// EISDIR comes from kernels that do not know O_TMPFILE: the flag contains O_DIRECTORY, so they see
// a folder opened for writing. Unsupported and refused must stay apart, as the first leads to a
// named draft and the second to writing in place.
INSTANTIATE_TEST_SUITE_P(Linux, UnnamedOpenErrors,
                         testing::Values(UnnamedFailure{"FileSystemWithout", EOPNOTSUPP, OpenError::unsupported},
                                         UnnamedFailure{"KernelWithoutTakesItForAFolder", EISDIR,
                                                        OpenError::unsupported},
                                         UnnamedFailure{"FlagNotTaken", EINVAL, OpenError::unsupported},
                                         UnnamedFailure{"FolderMayNotBeWritten", EACCES, OpenError::refused},
                                         UnnamedFailure{"FolderGone", ENOENT, OpenError::notFound},
                                         UnnamedFailure{"DiskFull", ENOSPC, OpenError::other}),
                         testing::PrintToStringParamName());

// Whether the file opened is the one found at its name before.
struct FoundCase {
    std::string name;
    // Empty where the opened file's identity could not be read. That is not taken as a match.
    std::optional<FileIdentity> opened;
    bool found;
};

class FilesFound : public testing::TestWithParam<FoundCase> {};

TEST_P(FilesFound, AreTheSameFileToldForCertain) {
    const FileIdentity found{.device = 8, .file = 1234};
    EXPECT_EQ(isFileFound(found, GetParam().opened), GetParam().found);
}

// Both numbers have to agree, because file numbers are unique within one device and 1234 may exist
// on another.
INSTANTIATE_TEST_SUITE_P(Table, FilesFound,
                         testing::Values(FoundCase{"SameFile", FileIdentity{8, 1234}, true},
                                         FoundCase{"AnotherFileTookTheName", FileIdentity{8, 1235}, false},
                                         FoundCase{"SameNumberOnAnotherDevice", FileIdentity{9, 1234}, false},
                                         FoundCase{"CannotBeTold", std::nullopt, false}),
                         testing::PrintToStringParamName());

// The call made after one that stands in for another ended with an error.
struct CallCase {
    std::string name;
    bool windows;
    DraftCall made;
    std::uint32_t error;  // an errno value, or a Windows error code; 0 where the call worked
    // The value none has two meanings, that the call worked or that nothing stands in for it; the
    // error tells them apart.
    DraftCall next;
};

class NextCalls : public testing::TestWithParam<CallCase> {};

TEST_P(NextCalls, AreTheStandInForTheErrorOrNone) {
    const CallCase& row = GetParam();
    // One pair of functions per system. The cast is needed because errno values are int, while the
    // row's field is wide enough for a Windows code.
    EXPECT_EQ(
        row.windows ? nextCallOfWindows(row.made, row.error) : nextCallOfErrno(row.made, static_cast<int>(row.error)),
        row.next);
}

INSTANTIATE_TEST_SUITE_P(
    Linux, NextCalls,
    testing::Values(
        CallCase{"OpenedForReadingAndWriting", false, DraftCall::openReadWrite, 0, DraftCall::none},
        CallCase{"NotReadableOpensWriteOnly", false, DraftCall::openReadWrite, EACCES, DraftCall::openWriteOnly},
        CallCase{"NotPermittedGivesUp", false, DraftCall::openReadWrite, EPERM, DraftCall::none},
        CallCase{"GoneGivesUp", false, DraftCall::openReadWrite, ENOENT, DraftCall::none},
        CallCase{"LinkNotFollowedGivesUp", false, DraftCall::openReadWrite, ELOOP, DraftCall::none},
        CallCase{"WriteOnlyDeniedGivesUp", false, DraftCall::openWriteOnly, EACCES, DraftCall::none},
        CallCase{"LinkedThroughProc", false, DraftCall::procLink, 0, DraftCall::none},
        CallCase{"NameTakenGivesUp", false, DraftCall::procLink, EEXIST, DraftCall::none},
        CallCase{"ProcMissingLinksTheDescriptor", false, DraftCall::procLink, ENOENT, DraftCall::emptyPathLink},
        CallCase{"ProcLinkRefusedLinksTheDescriptor", false, DraftCall::procLink, EPERM, DraftCall::emptyPathLink},
        CallCase{"DescriptorLinkRefusedGivesUp", false, DraftCall::emptyPathLink, EPERM, DraftCall::none},
        CallCase{"NamesExchanged", false, DraftCall::exchangeNames, 0, DraftCall::none},
        CallCase{"ExchangeNotTakenRenames", false, DraftCall::exchangeNames, EINVAL, DraftCall::renameOver},
        CallCase{"ExchangeUnknownRenames", false, DraftCall::exchangeNames, ENOSYS, DraftCall::renameOver},
        CallCase{"NothingToExchangeWithRenames", false, DraftCall::exchangeNames, ENOENT, DraftCall::renameOver},
        CallCase{"RenameFailedGivesUp", false, DraftCall::renameOver, EACCES, DraftCall::none},
        CallCase{"OwnerGiven", false, DraftCall::giveOwner, 0, DraftCall::none},
        CallCase{"OwnerNotPermittedGivesTheGroup", false, DraftCall::giveOwner, EPERM, DraftCall::giveGroup},
        CallCase{"OwnerUnknownHereGivesTheGroup", false, DraftCall::giveOwner, EINVAL, DraftCall::giveGroup},
        CallCase{"GroupNotPermittedGivesUp", false, DraftCall::giveGroup, EPERM, DraftCall::none}),
    testing::PrintToStringParamName());

INSTANTIATE_TEST_SUITE_P(
    Windows, NextCalls,
    testing::Values(
        CallCase{"OpenedForReadingAndWriting", true, DraftCall::openReadWrite, 0, DraftCall::none},
        CallCase{"AccessDeniedOpensWriteOnly", true, DraftCall::openReadWrite, 5, DraftCall::openWriteOnly},
        CallCase{"SharingViolationGivesUp", true, DraftCall::openReadWrite, 32, DraftCall::none},
        CallCase{"FileNotFoundGivesUp", true, DraftCall::openReadWrite, 2, DraftCall::none},
        CallCase{"WriteOnlyDeniedGivesUp", true, DraftCall::openWriteOnly, 5, DraftCall::none},
        CallCase{"RenamedWithPosixSemantics", true, DraftCall::posixRename, 0, DraftCall::none},
        CallCase{"InvalidParameterRenamesTheOlderWay", true, DraftCall::posixRename, 87, DraftCall::olderRename},
        CallCase{"NotSupportedRenamesTheOlderWay", true, DraftCall::posixRename, 50, DraftCall::olderRename},
        CallCase{"InvalidFunctionRenamesTheOlderWay", true, DraftCall::posixRename, 1, DraftCall::olderRename},
        CallCase{"HeldGivesUp", true, DraftCall::posixRename, 32, DraftCall::none},
        CallCase{"AccessDeniedOnRenameGivesUp", true, DraftCall::posixRename, 5, DraftCall::none},
        CallCase{"OlderRenameFailedGivesUp", true, DraftCall::olderRename, 87, DraftCall::none}),
    testing::PrintToStringParamName());

// How naming a draft ended, from the error of the last link made.
struct NamingCase {
    std::string name;
    // The errno value of the last attempt, with 0 for success.
    int error;
    Naming naming;
};

class Namings : public testing::TestWithParam<NamingCase> {};

TEST_P(Namings, SayWhetherTheNameWasTaken) {
    EXPECT_EQ(namingOfErrno(GetParam().error), GetParam().naming);
}

INSTANTIATE_TEST_SUITE_P(Linux, Namings,
                         testing::Values(NamingCase{"Linked", 0, Naming::named},
                                         NamingCase{"NameTaken", EEXIST, Naming::exists},
                                         NamingCase{"LinkRefused", EPERM, Naming::failed},
                                         NamingCase{"DraftGone", ENOENT, Naming::failed}),
                         testing::PrintToStringParamName());

// How putting a draft in its output's place ended, from the Windows error of
// the last rename made.
struct ReplacingCase {
    std::string name;
    std::uint32_t error;
    Replacing replacing;
};

class Replacings : public testing::TestWithParam<ReplacingCase> {};

TEST_P(Replacings, SayWhetherAnotherProgramHoldsTheOutput) {
    EXPECT_EQ(replacingOfWindows(GetParam().error), GetParam().replacing);
}

// The three codes that give held are also accepted by isHeldOnReplacing, so the two must agree, or
// a run would wait for a failure that does not pass or give up on one that does.
INSTANTIATE_TEST_SUITE_P(Windows, Replacings,
                         testing::Values(ReplacingCase{"Renamed", 0, Replacing::replaced},
                                         ReplacingCase{"SharingViolation", 32, Replacing::held},
                                         ReplacingCase{"AccessDenied", 5, Replacing::held},
                                         ReplacingCase{"UnableToRemoveReplaced", 1175, Replacing::held},
                                         ReplacingCase{"InvalidParameter", 87, Replacing::failed},
                                         ReplacingCase{"PathNotFound", 3, Replacing::failed}),
                         testing::PrintToStringParamName());

TEST(SymlinksProtected, UnlessTheSettingReadsZero) {
    // The argument is the character read from the setting, not a number: '0' and 0 differ.
    EXPECT_TRUE(symlinksProtected('1'));
    // An unreadable setting takes the stricter side, so planted links are refused.
    EXPECT_TRUE(symlinksProtected(std::nullopt));  // cannot be read: as on most systems
    EXPECT_FALSE(symlinksProtected('0'));
}

// The undo follows from how far the draft has come. A file without a name needs nothing, because
// the kernel frees it once its last descriptor closes, which the end of the process brings about.
TEST(UndoOnInterruption, RemovesANameOrPutsBytesBackAndLeavesAFileWithoutANameToTheSystem) {
    EXPECT_EQ(undoOnInterruption(DraftStage::none), Undo::nothing);
    EXPECT_EQ(undoOnInterruption(DraftStage::unnamed), Undo::nothing);
    EXPECT_EQ(undoOnInterruption(DraftStage::named), Undo::removeName);
    // The output itself is being overwritten at this stage, so removing its name would lose the
    // old report; its kept bytes are written back instead.
    EXPECT_EQ(undoOnInterruption(DraftStage::keptInPlace), Undo::putBytesBack);
}

}  // namespace
}  // namespace tilesift
