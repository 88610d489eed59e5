/*
 * Turns facts and error codes found by the platform's calls into decisions about an output's
 * draft: its name, what it keeps of the file it replaces, which call or route to try next, how
 * long to wait and what to undo. Nothing here keeps state between calls; pickLeftover and
 * nextPause change only the picks or the wait that their caller holds and passes in again. The
 * fallback functions name one step at a time, so the caller makes that call, feeds its error back
 * and stops at `none`.
 */
#include "output/draft_rules.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "paths/paths.h"

namespace tilesift {

namespace {

constexpr std::string_view DRAFT_END = ".tilesift-tmp";
// Twelve digits use 48 of the 64 random bits, and the lone form's sixteen use them all. With the
// 13 units of DRAFT_END, DRAFT_EXTRA comes to 27, so a file name of up to 228 units gets the long
// form.
constexpr std::size_t DRAFT_DIGITS = 12;
constexpr std::string_view LONE_START = ".tilesift-";
constexpr std::string_view LONE_END = ".tmp";
constexpr std::size_t LONE_DIGITS = 16;

// Room a draft's name takes beyond its file's name: the two dots, the
// digits and the end.
constexpr std::size_t DRAFT_EXTRA = 2 + DRAFT_DIGITS + DRAFT_END.size();

// Widens unit by unit, which is right for ASCII alone: a multi-byte character would come out as
// several wrong units where names are UTF-16.
NativeName native(std::string_view ascii) {
    return NativeName(ascii.begin(), ascii.end());
}

// Takes the lowest four bits first, so the digits stand in reverse of the usual notation: 0x1a2
// with a count of 3 gives "2a1". The order does not matter to a random name.
NativeName hexDigits(std::uint64_t random, std::size_t count) {
    constexpr std::string_view DIGITS = "0123456789abcdef";
    NativeName digits;
    for (std::size_t i = 0; i < count; ++i, random >>= 4) {
        digits += static_cast<NativeName::value_type>(DIGITS[random & 0xFU]);
    }
    return digits;
}

bool isLowerHexDigit(NativeName::value_type c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// A tenth of a run's patience: the longest single pause.
constexpr int LONGEST_PAUSE_SHARE = 10;
constexpr std::chrono::milliseconds FIRST_PAUSE{10};

// What a run needs beside the kept bytes while it writes in place: the
// text's blocks and the stream's buffers.
constexpr std::uint64_t WRITING_OVERHEAD = std::uint64_t{1} << 20;

// Windows' error codes (winerror.h), here so that the rules can be tested
// on any system.
constexpr std::uint32_t ERROR_SUCCESS_CODE = 0;
constexpr std::uint32_t ERROR_INVALID_FUNCTION_CODE = 1;
constexpr std::uint32_t ERROR_FILE_NOT_FOUND_CODE = 2;
constexpr std::uint32_t ERROR_ACCESS_DENIED_CODE = 5;
constexpr std::uint32_t ERROR_SHARING_VIOLATION_CODE = 32;
constexpr std::uint32_t ERROR_LOCK_VIOLATION_CODE = 33;
constexpr std::uint32_t ERROR_NOT_SUPPORTED_CODE = 50;
constexpr std::uint32_t ERROR_FILE_EXISTS_CODE = 80;
constexpr std::uint32_t ERROR_INVALID_PARAMETER_CODE = 87;
constexpr std::uint32_t ERROR_ALREADY_EXISTS_CODE = 183;
constexpr std::uint32_t ERROR_FILENAME_EXCED_RANGE_CODE = 206;
constexpr std::uint32_t ERROR_UNABLE_TO_REMOVE_REPLACED_CODE = 1175;

}  // namespace

NativeName draftName(const NativeName& fileName, std::uint64_t random) {
    if (fileName.size() + DRAFT_EXTRA > MAX_NAME_LENGTH) {
        return native(LONE_START) + hexDigits(random, LONE_DIGITS) + native(LONE_END);
    }
    return native(".") + fileName + native(".") + hexDigits(random, DRAFT_DIGITS) + native(DRAFT_END);
}

bool isDraftNameOf(const NativeName& name, const NativeName& fileName) {
    // The exact length is settled first, since the indexing and iterator steps below rely on it.
    // For "a.txt" a name must have 5 + 27 = 32 units: the dots at 0 and 6, the digits from 7 to 18
    // and the end from 19 to 31.
    if (fileName.empty() || fileName.size() + DRAFT_EXTRA > MAX_NAME_LENGTH ||
        name.size() != fileName.size() + DRAFT_EXTRA) {
        return false;
    }
    // ".<fileName>.<digits><end>", told piece by piece: a folder may hold
    // very many names to tell.
    const std::size_t digitsAt = fileName.size() + 2;
    if (name[0] != '.' || name.compare(1, fileName.size(), fileName) != 0 || name[digitsAt - 1] != '.' ||
        !std::equal(DRAFT_END.begin(), DRAFT_END.end(), name.end() - static_cast<std::ptrdiff_t>(DRAFT_END.size()))) {
        return false;
    }
    const auto digits = name.begin() + static_cast<std::ptrdiff_t>(digitsAt);
    return std::all_of(digits, digits + DRAFT_DIGITS, isLowerHexDigit);
}

bool symlinksProtected(std::optional<char> setting) {
    // An empty optional differs from any character, so a setting that could not be read counts as
    // on.
    return setting != '0';
}

bool systemFollowsLink(const LinkFacts& link) {
    constexpr std::uint32_t STICKY = 01000;
    constexpr std::uint32_t OTHERS_WRITE = 0002;
    // Both bits must be set. In a folder of mode 01777 owned by user 0, user 1000 follows links
    // owned by 0 or 1000 but not one owned by 1001; in a folder of mode 01755 even that one is
    // followed.
    const bool sharedSticky = (link.folderMode & (STICKY | OTHERS_WRITE)) == (STICKY | OTHERS_WRITE);
    const bool planted = link.linkOwner != link.user && link.linkOwner != link.folderOwner;
    return !(link.protectedSymlinks && sharedSticky && planted);
}

std::uint32_t keptMode(std::uint32_t mode) {
    return mode & 0777U;
}

std::uint32_t keptFileAttributes(std::uint32_t attributes) {
    constexpr std::uint32_t HIDDEN = 0x2;
    constexpr std::uint32_t SYSTEM = 0x4;
    constexpr std::uint32_t ARCHIVE = 0x20;
    constexpr std::uint32_t NORMAL = 0x80;
    constexpr std::uint32_t NOT_CONTENT_INDEXED = 0x2000;
    const std::uint32_t kept = attributes & (HIDDEN | SYSTEM | ARCHIVE | NOT_CONTENT_INDEXED);
    // NORMAL is valid only by itself, so it stands in just where nothing else is left: 0x21
    // (read-only, archive) gives 0x20, and 0x1 gives 0x80.
    return kept == 0 ? NORMAL : kept;
}

std::uint32_t newFileMode(std::uint32_t umask) {
    // Starts from 0666, so no execute bit is ever given: a umask of 022 leaves 0644.
    return 0666U & ~umask;
}

DraftSecurity draftSecurity(const ReplacedSecurity& replaced) {
    constexpr std::uint32_t READONLY = 0x1;
    constexpr std::uint32_t NORMAL = 0x80;  // only ever alone
    // Unknown attributes stay 0, which means that none are set on the draft; keptFileAttributes
    // would turn them into NORMAL.
    const std::uint32_t kept = replaced.attributes == 0 ? 0 : keptFileAttributes(replaced.attributes);
    if (replaced.underWine) {
        const std::uint32_t notReadOnly = keptFileAttributes(replaced.attributes);
        const bool readOnly = replaced.attributes == 0 || (replaced.attributes & READONLY) != 0;
        // NORMAL is taken out before READONLY is added, as the two may not be combined. Attributes
        // of 0x21 give 0x20 first and 0x21 afterwards; unknown ones give 0x80 and then 0x1.
        return {ListGiven::grantsNothing, notReadOnly, readOnly ? (notReadOnly & ~NORMAL) | READONLY : 0};
    }
    if (!replaced.listRead) {
        // A list that could not be read does not stop the attributes from being kept.
        return {ListGiven::none, kept, 0};
    }
    return {replaced.listProtected ? ListGiven::protectedList : ListGiven::inheriting, kept, 0};
}

bool isLeftoverDraft(const LeftoverFacts& file, std::span<const FileIdentity> inputs) {
    // Every condition must hold, and the defaults of LeftoverFacts fail several of them, so a fact
    // left unfilled leads to keeping the file, not to removing it. An age of exactly
    // LEFTOVER_AFTER is enough.
    return file.regular && file.links == 1 && file.ownedByUser && !file.lockedByARun &&
           file.unchangedFor >= LEFTOVER_AFTER &&
           std::find(inputs.begin(), inputs.end(), file.identity) == inputs.end();
}

bool isOwnName(const std::filesystem::path& finalPath, const std::filesystem::path& folderFinalPath,
               const NativeName& name) {
    // Empty paths are turned down first: a bare name has an empty parent, which would otherwise
    // match an empty folder path.
    return !finalPath.empty() && !folderFinalPath.empty() && finalPath.parent_path() == folderFinalPath &&
           finalPath.filename().native() == name;
}

void pickLeftover(LeftoverPicks& picks, NativeName name, std::uint64_t random) {
    // Counted before the draw below, so that the divisor includes this name and is never zero. For
    // the 17th name the draw is from 0 to 16: places 0 to 15 replace a pick, and 16 leaves the
    // name out.
    ++picks.seen;
    if (picks.names.size() < LEFTOVERS_JUDGED) {
        picks.names.push_back(std::move(name));
        return;
    }
    // Kept with the chance LEFTOVERS_JUDGED / seen, in the place of one of
    // those picked so far, each as likely.
    const std::uint64_t place = random % picks.seen;
    if (place < LEFTOVERS_JUDGED) {
        picks.names[static_cast<std::size_t>(place)] = std::move(name);
    }
}

ByteRange overwrittenBytes(std::uint64_t offset, std::uint64_t size, std::uint64_t oldSize) {
    // Must come before the subtraction, which would wrap round for a block starting past the old
    // end. With an old size of 100, a block of 20 at 90 overwrites 10 bytes, and one at 100
    // overwrites none.
    if (offset >= oldSize) {
        return {.offset = offset, .size = 0};
    }
    return {.offset = offset, .size = std::min(size, oldSize - offset)};
}

std::uint64_t keptRoom(std::uint64_t needed, std::uint64_t room, std::uint64_t oldSize) {
    if (needed <= room) {
        return room;
    }
    // The outer bound is never below `needed`, so the result always suffices. Needing 70000 with
    // 65536 held and an old size of 100000, doubling asks for 131072 and the bound makes it
    // 100000; an old file of 500 bytes gets 500, not KEPT_ROOM_AT_LEAST.
    return std::min(std::max({needed, 2 * room, KEPT_ROOM_AT_LEAST}), std::max(needed, oldSize));
}

bool keptBytesFit(std::uint64_t size, std::optional<std::uint64_t> memoryLeft) {
    // The overhead is compared before it is subtracted, as the unsigned difference would wrap
    // round when less than 1 MiB is left. With 3 MiB left, up to 2 MiB may be kept.
    return !memoryLeft || (*memoryLeft >= WRITING_OVERHEAD && size <= *memoryLeft - WRITING_OVERHEAD);
}

std::vector<std::string> inputNames(std::span<const std::string> map16Paths) {
    std::vector<std::string> names;
    for (const std::string& path : map16Paths) {
        names.push_back(path);
        // A path without a companion adds itself alone, so the result has no fixed two names per
        // path.
        if (std::optional<std::string> companion = companionPath(path)) {
            names.push_back(std::move(*companion));
        }
    }
    return names;
}

// With a patience of 2000 ms and tries that take no time, the pauses are 10, 20, 40, 80 and 160
// ms, then eight of 200 ms, then the 90 ms left; the call after that gives nullopt. A patience of
// zero gives nullopt at once.
std::optional<std::chrono::milliseconds> nextPause(Wait& wait, std::chrono::steady_clock::time_point now) {
    if (!wait.deadline) {
        wait.deadline = now + wait.patience;
    }
    if (now >= *wait.deadline) {
        return std::nullopt;
    }
    // FIRST_PAUSE is the floor, since a tenth of a patience under 100 ms would be shorter than the
    // first pause.
    const std::chrono::milliseconds longest = std::max(FIRST_PAUSE, wait.patience / LONGEST_PAUSE_SHARE);
    const std::chrono::milliseconds next = wait.pause < FIRST_PAUSE ? FIRST_PAUSE : std::min(wait.pause * 2, longest);
    // Rounded up, so that the last pause reaches the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wait.deadline - now);
    // `left` is at least 1 ms here, because the deadline is still ahead and the rest is rounded
    // up, so a caller never spins on a pause of zero.
    wait.pause = std::min(next, left);
    return wait.pause;
}

bool isHeldOnOpening(std::uint32_t windowsError) {
    return windowsError == ERROR_SHARING_VIOLATION_CODE || windowsError == ERROR_LOCK_VIOLATION_CODE;
}

bool isHeldOnReplacing(std::uint32_t windowsError) {
    // Access denied means held only when replacing; on opening, openErrorOfWindows calls the same
    // code refused, which leads to another route instead of a wait.
    return isHeldOnOpening(windowsError) || windowsError == ERROR_ACCESS_DENIED_CODE ||
           windowsError == ERROR_UNABLE_TO_REMOVE_REPLACED_CODE;
}

bool isUnsupportedError(std::uint32_t windowsError) {
    return windowsError == ERROR_INVALID_PARAMETER_CODE || windowsError == ERROR_NOT_SUPPORTED_CODE ||
           windowsError == ERROR_INVALID_FUNCTION_CODE;
}

// Meant for calls that failed: an error of 0 would come out as `other`, not `none`.
OpenError openErrorOfErrno(int error) {
    switch (error) {
        case ENOENT:
            return OpenError::notFound;
        case EEXIST:
            return OpenError::exists;
        case EACCES:
        case EPERM:
        case ENAMETOOLONG:
        case ELOOP:
            return OpenError::refused;
        case ENXIO:
            return OpenError::irregular;
        default:
            return OpenError::other;
    }
}

OpenError openErrorOfWindows(std::uint32_t windowsError) {
    if (isHeldOnOpening(windowsError)) {
        return OpenError::held;
    }
    switch (windowsError) {
        case ERROR_FILE_NOT_FOUND_CODE:
            return OpenError::notFound;
        case ERROR_FILE_EXISTS_CODE:
        case ERROR_ALREADY_EXISTS_CODE:
            return OpenError::exists;
        case ERROR_ACCESS_DENIED_CODE:
        case ERROR_FILENAME_EXCED_RANGE_CODE:
            return OpenError::refused;
        default:
            return OpenError::other;
    }
}

OpenError unnamedOpenErrorOfErrno(int error) {
    switch (error) {
        // Told apart before the general table, which would make EISDIR and EINVAL `other`;
        // nextRoute then gives up instead of trying a named draft.
        case EOPNOTSUPP:
        case EISDIR:
        case EINVAL:
            return OpenError::unsupported;
        default:
            return openErrorOfErrno(error);
    }
}

bool isFileFound(const FileIdentity& found, const std::optional<FileIdentity>& opened) {
    // An empty `opened` equals no identity, so a file that cannot be told counts as not found.
    return opened == found;
}

DraftCall nextCallOfErrno(DraftCall made, int error) {
    if (error == 0) {
        return DraftCall::none;
    }
    switch (made) {
        case DraftCall::openReadWrite:
            return error == EACCES ? DraftCall::openWriteOnly : DraftCall::none;
        case DraftCall::procLink:
            return error == EEXIST ? DraftCall::none : DraftCall::emptyPathLink;
        case DraftCall::exchangeNames:
            return DraftCall::renameOver;
        case DraftCall::giveOwner:
            return DraftCall::giveGroup;
        case DraftCall::none:
        case DraftCall::openWriteOnly:
        case DraftCall::emptyPathLink:
        case DraftCall::renameOver:
        case DraftCall::posixRename:
        case DraftCall::olderRename:
        case DraftCall::giveGroup:
            return DraftCall::none;
    }
    return DraftCall::none;
}

DraftCall nextCallOfWindows(DraftCall made, std::uint32_t windowsError) {
    if (windowsError == ERROR_SUCCESS_CODE) {
        return DraftCall::none;
    }
    switch (made) {
        case DraftCall::openReadWrite:
            return windowsError == ERROR_ACCESS_DENIED_CODE ? DraftCall::openWriteOnly : DraftCall::none;
        case DraftCall::posixRename:
            // Only an unknown call falls back. Access denied ends here with `none`, and
            // replacingOfWindows then reads that same code as held.
            return isUnsupportedError(windowsError) ? DraftCall::olderRename : DraftCall::none;
        case DraftCall::none:
        case DraftCall::openWriteOnly:
        case DraftCall::procLink:
        case DraftCall::emptyPathLink:
        case DraftCall::exchangeNames:
        case DraftCall::renameOver:
        case DraftCall::olderRename:
        case DraftCall::giveOwner:
        case DraftCall::giveGroup:
            return DraftCall::none;
    }
    return DraftCall::none;
}

Naming namingOfErrno(int error) {
    if (error == 0) {
        return Naming::named;
    }
    return error == EEXIST ? Naming::exists : Naming::failed;
}

Replacing replacingOfWindows(std::uint32_t windowsError) {
    if (windowsError == ERROR_SUCCESS_CODE) {
        return Replacing::replaced;
    }
    return isHeldOnReplacing(windowsError) ? Replacing::held : Replacing::failed;
}

bool onlyGrows(std::optional<std::uint32_t> folderFlags) {
    constexpr std::uint32_t APPEND_ONLY = 0x20;  // FS_APPEND_FL
    // Flags that cannot be read count as an ordinary folder, where drafts may be named.
    return folderFlags && (*folderFlags & APPEND_ONLY) != 0;
}

Route firstRoute(bool outputThere, bool folderOnlyGrows) {
    // A missing output still starts with an unnamed draft in a folder that only grows, since
    // linking it adds one name and removes none.
    return outputThere && folderOnlyGrows ? Route::inPlace : Route::unnamedDraft;
}

// Each step leads to a later route, so the tries come to an end. For an output that is there in an
// ordinary folder, `unsupported` leads to namedDraft, `refused` from there to inPlace, and a
// failure there to none. Errors other than these two end the tries at once.
Route nextRoute(Route failed, OpenError error, bool outputThere, bool folderOnlyGrows) {
    const Route itself = outputThere ? Route::inPlace : Route::newInPlace;
    switch (failed) {
        case Route::unnamedDraft:
            if (error == OpenError::unsupported) {
                return mayNameDrafts(folderOnlyGrows) ? Route::namedDraft : itself;
            }
            return error == OpenError::refused ? itself : Route::none;
        case Route::namedDraft:
            return error == OpenError::refused ? itself : Route::none;
        case Route::inPlace:
        case Route::newInPlace:
        case Route::none:
            return Route::none;
    }
    return Route::none;
}

bool mayNameDrafts(bool folderOnlyGrows) {
    return !folderOnlyGrows;
}

// Gives only the kind of cleanup. The fields that kind needs must be filled in InterruptionCleanup
// as well, since undoInterruptedDraft reads the name for one kind, and the file, bytes, size and
// length for the other.
Undo undoOnInterruption(DraftStage stage) {
    switch (stage) {
        case DraftStage::named:
            return Undo::removeName;
        case DraftStage::keptInPlace:
            return Undo::putBytesBack;
        case DraftStage::none:
        case DraftStage::unnamed:
            return Undo::nothing;
    }
    return Undo::nothing;
}

}  // namespace tilesift
