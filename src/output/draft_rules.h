#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/file_identity.h"

// The decisions under an output file's draft, as plain functions of what the
// platform's calls found (draft_file.h), so that each is made once, for
// every platform, and tested on any.

namespace tilesift {

// A file name as the platform spells it: bytes on POSIX systems, UTF-16
// units on Windows.
using NativeName = std::filesystem::path::string_type;

// ---------------------------------------------------------------------------
// Draft names.

// The longest file name the file systems take: 255 bytes, or UTF-16 units.
inline constexpr std::size_t MAX_NAME_LENGTH = 255;

// The name of a draft of the file named `fileName`:
// ".<fileName>.<12 lower-case hexadecimal digits>.tilesift-tmp", the digits
// from `random`. A name too long for that form gets a draft named
// ".tilesift-<16 digits>.tmp" instead, which is no draft name of any file's
// (see isDraftNameOf): its drafts are never cleaned up, and never taken for
// another file's.
NativeName draftName(const NativeName& fileName, std::uint64_t random);

// Whether `name` has the form of a draft of the file named `fileName` (see
// draftName). Never for a file whose name is too long for the form.
bool isDraftNameOf(const NativeName& name, const NativeName& fileName);

// ---------------------------------------------------------------------------
// Links.

// What a link and the folder it sits in say about who planted it.
struct LinkFacts {
    std::uint32_t linkOwner = 0;
    std::uint32_t folderOwner = 0;
    std::uint32_t folderMode = 0;   // permission bits, with the sticky bit
    std::uint32_t user = 0;         // the process's effective user
    bool protectedSymlinks = true;  // fs.protected_symlinks; on where it cannot be read
};

// Whether fs.protected_symlinks is on, given the first character of its
// setting (nullopt where it cannot be read): on unless it reads 0, as on
// most systems.
bool symlinksProtected(std::optional<char> setting);

// Whether the system follows such a link for this process. With
// fs.protected_symlinks on, it does not when the link sits in a sticky
// folder that anyone may write to and is owned neither by the process's
// user nor by the folder's owner: a link that someone else planted there,
// to lead the process's writes elsewhere.
bool systemFollowsLink(const LinkFacts& link);

// A link as the platform read it: whether the name is a link at all, and if
// so what it says and who planted it.
struct LinkLook {
    bool isLink = false;
    LinkFacts facts{};
    std::filesystem::path target{};
};

// Links followed before a path is taken as it stands; a longer chain is a
// loop, as the system counts it.
inline constexpr int MAX_LINKS = 40;

// Where `name` leads through any chain of links, each followed only where
// systemFollowsLink allows; nullopt where one may not be followed, where a
// link cannot be read, or where the chain is a loop. `look` reads what one
// name is (nullopt when it cannot).
template <typename LookAtLink>
std::optional<std::filesystem::path> followLinks(std::filesystem::path name, const LookAtLink& look) {
    for (int followed = 0; followed < MAX_LINKS; ++followed) {
        const std::optional<LinkLook> link = look(name);
        if (!link) {
            return std::nullopt;
        }
        if (!link->isLink) {
            return name;
        }
        if (!systemFollowsLink(link->facts)) {
            return std::nullopt;
        }
        name = link->target.is_absolute() ? link->target : name.parent_path() / link->target;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Owners and permissions.

// The permission bits an output file takes from the file it replaces: its
// read, write and execute bits, never setuid, setgid or sticky; a report is
// no program.
std::uint32_t keptMode(std::uint32_t mode);

// The attributes (FILE_ATTRIBUTE_*) a Windows output file takes from the file
// it replaces: hidden, system, archive and not indexed; none of the others,
// which the system keeps for itself or which would keep the file from being
// written. FILE_ATTRIBUTE_NORMAL where none is kept.
std::uint32_t keptFileAttributes(std::uint32_t attributes);

// The permission bits of a new file where the process's umask is `umask`,
// as creating it by name would give.
std::uint32_t newFileMode(std::uint32_t umask);

// What a Windows draft is given of the file it replaces, told from what
// the platform found. Windows keeps a file's access control list as it is
// given; Wine makes a file's list up from its Unix permission bits, and
// bits from a list it is given, only coarsely: an entry for the user gives
// the group the same bits, reading brings executing, and SetSecurityInfo
// adds the folder's inheritable entries first. No list copied there keeps
// the bits, and group bits do not show in one at all.
struct ReplacedSecurity {
    bool listRead = false;         // its access control list could be read
    bool listProtected = false;    // that list takes no entries from its folder (SE_DACL_PROTECTED)
    std::uint32_t attributes = 0;  // its FILE_ATTRIBUTE_*; 0 where they could not be read
    bool underWine = false;        // the system is Wine
};

// How the draft's access control list is given.
enum class ListGiven {
    none,           // not at all: the draft keeps the list it was made with
    inheriting,     // the replaced file's list, its folder's inheritable entries passed down as to the file
    protectedList,  // the replaced file's list as it is, taking nothing from its folder
    grantsNothing,  // a list that grants no one anything, given as it is (Wine: no permission bits)
};

// The calls that give a draft what it keeps of the file it replaces, in
// order: the list, then its attributes where they are not 0, and, once the
// draft has taken the file's place, `thenAttributes` where they are not 0
// (read-only, which would keep a draft from being marked for removal again
// after a try that found the file held).
struct DraftSecurity {
    ListGiven list = ListGiven::none;
    std::uint32_t attributes = 0;
    std::uint32_t thenAttributes = 0;
};

// On Windows, the replaced file's whole list, with its protection, and
// keptFileAttributes of its attributes. Under Wine, never more than the
// replaced file allowed, as only its owner's bits can be kept: no
// permission bits at all, then (as Wine gives any file that is not read-
// only) its owner's read and write; then, where the replaced file was
// read-only or its attributes are unknown, read-only, which leaves its
// owner reading it alone.
DraftSecurity draftSecurity(const ReplacedSecurity& replaced);

// ---------------------------------------------------------------------------
// Leftover drafts.

// A draft left alone this long, and locked by no run, is one whose run is
// gone (killed, or cut off by a power cut).
inline constexpr std::chrono::seconds LEFTOVER_AFTER{10};

// What a file with a draft's name turned out to be, told from the file as
// opened, not from its name.
struct LeftoverFacts {
    FileIdentity identity{};
    bool regular = false;                  // a regular file reached by its own name: no link, no folder, no device
    std::uint64_t links = 0;               // names it has
    bool ownedByUser = false;              // owned by the process's user
    bool lockedByARun = true;              // a run holds its lock
    std::chrono::seconds unchangedFor{0};  // since it was last written
};

// Whether such a file is a draft that a run now gone left behind, and so
// may be removed: a regular file of one name, the user's own, that no run
// holds and that has not changed for LEFTOVER_AFTER, and none of `inputs`.
bool isLeftoverDraft(const LeftoverFacts& file, std::span<const FileIdentity> inputs);

// Whether `finalPath`, the path an opened file leads to after every link,
// is `name` in the folder whose own final path is `folderFinalPath`: a file
// reached by its own name, not through a link to elsewhere.
bool isOwnName(const std::filesystem::path& finalPath, const std::filesystem::path& folderFinalPath,
               const NativeName& name);

// At most this many draft-shaped names are judged (opened) by one run, so
// that names planted in a shared folder slow no run beyond a fixed amount.
inline constexpr std::size_t LEFTOVERS_JUDGED = 16;

// The draft-shaped names picked among those read so far, to be judged: all
// of them while there are few, else LEFTOVERS_JUDGED of them, each name as
// likely as any other (a reservoir sample), so that planted names cannot
// shield a real leftover for ever: a later run picks anew.
struct LeftoverPicks {
    std::vector<NativeName> names;
    std::uint64_t seen = 0;
};

// Takes `name` among the picks or leaves it, with `random` fresh random
// bits.
void pickLeftover(LeftoverPicks& picks, NativeName name, std::uint64_t random);

// ---------------------------------------------------------------------------
// Writing in place.

// A stretch of a file's bytes.
struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;

    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The old bytes that a block of `size` bytes, written at `offset` over a
// file that was `oldSize` bytes long, writes over: from `offset` to the end
// of the block or of the old file, whichever comes first. These, and only
// these, are read and kept just before the block is written, to be put
// back when the output is not committed; nothing beyond the new output's
// end is ever read, since the file is cut to its new length only at the
// commit. Kept bytes so never outgrow what the run writes.
ByteRange overwrittenBytes(std::uint64_t offset, std::uint64_t size, std::uint64_t oldSize);

// The room to hold kept bytes in once `needed` bytes must fit, `room`
// being held now: enough, doubled from what is held so that growing costs
// few copies, at least KEPT_ROOM_AT_LEAST, never more than `oldSize`, the
// most that can ever be kept.
inline constexpr std::uint64_t KEPT_ROOM_AT_LEAST = std::uint64_t{1} << 16;
std::uint64_t keptRoom(std::uint64_t needed, std::uint64_t room, std::uint64_t oldSize);

// Whether `size` bytes kept to be put back fit in the memory left (nullopt:
// no limit that allocations do not report themselves), with room to spare
// for the rest of the writing.
bool keptBytesFit(std::uint64_t size, std::optional<std::uint64_t> memoryLeft);

// ---------------------------------------------------------------------------
// Inputs.

// The names of a run's input files that `map16Paths` (the paths of the
// Map16 files given, as entered) stand for: each path and its companion's
// path, in that order. Every one of them is an input of every analysis of
// the run, judged by the file it leads to when an output is written.
std::vector<std::string> inputNames(std::span<const std::string> map16Paths);

// ---------------------------------------------------------------------------
// Waiting.

// How long a run waits, at the most, for each output file: for another
// program (a virus scanner, a search indexer) to let go of a file it holds
// (Windows), and for another run writing the same file in place to finish.
inline constexpr std::chrono::milliseconds HELD_PATIENCE{2000};
inline constexpr std::chrono::milliseconds TURN_PATIENCE{10000};

// One wait of a run on one output file, for one thing (a held file, the
// turn), however many times it is waited for: its deadline is fixed by the
// first pause and never moved, whatever changes under the output's name
// meanwhile, so that the run waits at most `patience` in all.
struct Wait {
    std::chrono::milliseconds patience{0};
    std::optional<std::chrono::steady_clock::time_point> deadline{};
    std::chrono::milliseconds pause{0};  // the last pause; zero before the first
};

inline Wait waitOf(std::chrono::milliseconds patience) {
    return {.patience = patience};
}

// The pause before the next try, the time being `now`: the pause doubles
// from 10 ms and stops growing at a tenth of the patience, and the last one
// ends at the deadline; nullopt once the deadline has passed. The first
// call fixes the deadline.
std::optional<std::chrono::milliseconds> nextPause(Wait& wait, std::chrono::steady_clock::time_point now);

// Whether a Windows error code from opening a file says that another
// program holds it so that it may not be opened now: a sharing or lock
// violation. (Access denied is an answer: the file may not be written.)
bool isHeldOnOpening(std::uint32_t windowsError);

// Whether a Windows error code from putting a file in the place of another
// says that another program holds the one replaced: a sharing or lock
// violation, access denied (a file open without shared removal), or a
// replaced file that cannot be moved aside.
bool isHeldOnReplacing(std::uint32_t windowsError);

// Whether a Windows error code says that a call of the newer kind is not
// known (ERROR_INVALID_PARAMETER, ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION),
// so that the older call is to be used.
bool isUnsupportedError(std::uint32_t windowsError);

// ---------------------------------------------------------------------------
// Errors.

// Why a file did not open, or was not made.
enum class OpenError {
    none,
    notFound,     // nothing has that name
    exists,       // something has that name already
    refused,      // it may not be written, or a link on the way may not be followed
    irregular,    // what has that name is no regular file: a folder, a FIFO, a device
    unsupported,  // the file system cannot make such a file (a file without a name)
    held,         // another program holds it open for now (Windows)
    moved,        // another file took its name while it was being opened
    other,
};

// What the error number of a failed open or create on Linux says.
OpenError openErrorOfErrno(int error);

// What a Windows error code from a failed open or create says (a file held
// by another program, see isHeldOnOpening, is `held`).
OpenError openErrorOfWindows(std::uint32_t windowsError);

// What the error number of a failed open of a file without a name
// (O_TMPFILE) says: unsupported where the system or its file system makes
// no such file, which it tells in three ways: EOPNOTSUPP from a file
// system without them, EISDIR from a kernel older than them (which takes
// the flag for O_DIRECTORY), EINVAL for flags it does not take; else as
// openErrorOfErrno (a folder that may not be written is refused).
OpenError unnamedOpenErrorOfErrno(int error);

// Whether the file opened (its identity; nullopt where it cannot be told)
// is the one found at its name before it was opened: not where another
// file has taken the name meanwhile, nor where it cannot be told, since
// writing through it could then write over some other file (moved).
bool isFileFound(const FileIdentity& found, const std::optional<FileIdentity>& opened);

// ---------------------------------------------------------------------------
// Calls that stand in for one another.

// The calls under a draft where one can stand in for another, each tried
// once the one before it has failed (nextCallOfErrno, nextCallOfWindows).
enum class DraftCall {
    none,           // no call is left: the step is done, or it failed
    openReadWrite,  // the file at an output's name, opened for reading and writing
    openWriteOnly,  // the same, opened for writing alone: written in place, its old bytes not kept
    procLink,       // Linux: a draft without a name linked through /proc/self/fd, as any process may
    emptyPathLink,  // Linux: the same by its descriptor (AT_EMPTY_PATH), which older systems allow only to root
    exchangeNames,  // Linux: the draft and the output exchanged (renameat2), the replaced file then removed
    renameOver,     // Linux: the draft renamed over the output
    posixRename,    // Windows: the draft renamed over the output with POSIX semantics, the output left open
    olderRename,    // Windows: the draft renamed as older systems and Wine do, the output closed first
    giveOwner,      // POSIX: the draft given the replaced file's owner and group
    giveGroup,      // POSIX: the draft given the replaced file's group alone
};

// The call to make after `made` ended with `error`, an errno value (0
// where the call worked: then none). A file that may not be read (EACCES)
// is opened for writing alone, so that it can still be written in place;
// where the link through /proc fails for any reason but a name already
// there (EEXIST), the descriptor is linked itself, as where /proc is
// missing; where names cannot be exchanged (a system or file system
// without RENAME_EXCHANGE, or nothing there to exchange with), the draft
// is renamed over the output; where the owner may not be given (only root
// may give a file away), the group alone, which works where it is one of
// the process's.
DraftCall nextCallOfErrno(DraftCall made, int error);

// The call to make after `made` ended with `windowsError`, a Windows error
// code (ERROR_SUCCESS, 0, where the call worked: then none). A file that
// may not be read (access denied) is opened for writing alone; where the
// rename with POSIX semantics is not known (isUnsupportedError: Windows
// before 10 1809, Wine), the older rename.
DraftCall nextCallOfWindows(DraftCall made, std::uint32_t windowsError);

// How giving a draft without a name its name ended (nameDraft).
enum class Naming { named, exists, failed };

// What the error number of the last link made to name a draft says (0
// where it worked): exists where something has the name already (EEXIST).
Naming namingOfErrno(int error);

// How putting a draft in its output's place ended (replaceWithDraft).
enum class Replacing { replaced, held, failed };

// What the Windows error code of the last rename made to put a draft in
// its output's place says (ERROR_SUCCESS, 0, where it worked): held where
// another program holds the output (isHeldOnReplacing).
Replacing replacingOfWindows(std::uint32_t windowsError);

// ---------------------------------------------------------------------------
// Routes.

// Whether a folder's flags (FS_IOC_GETFLAGS; nullopt where they cannot be
// read) say that names may only be added to it (FS_APPEND_FL, `chattr +a`):
// none renamed or removed, so that a draft once named could never be taken
// away again.
bool onlyGrows(std::optional<std::uint32_t> folderFlags);

// The ways an output file is written, in the order they are tried.
enum class Route {
    unnamedDraft,  // a draft without a name, given one (or the output's own) only once whole
    namedDraft,    // a draft with a name from the start, where the file system has no files without one
    inPlace,       // the output itself, written over, the old bytes it overwrites kept until the commit
    newInPlace,    // a new output made under its own name and written there, where no draft may be made
    none,          // no way is left: the output is not created
};

// The first way to try, for an output that is there or not, in a folder
// that only grows or not: in such a folder a name once given stays, so no
// draft is ever named there and an output that is there is written in
// place.
Route firstRoute(bool outputThere, bool folderOnlyGrows);

// The way to try after `failed` could not be taken, making its draft or
// output having failed with `error`: where the file system has no files
// without a name, a named draft where drafts may be named (mayNameDrafts),
// else the output itself; where no file may be made beside the output, the
// output itself.
Route nextRoute(Route failed, OpenError error, bool outputThere, bool folderOnlyGrows);

// Whether a draft may be given a name in the output's folder: not where the
// folder only grows, since the name could never be taken away again. There
// no draft is named, no draft made by name, no leftover looked for, and a
// whole draft without a name that finds the output's name taken when it is
// linked to it, or that cannot be linked at all, gives up; elsewhere the
// file that took the name is judged as on a first open and replaced.
bool mayNameDrafts(bool folderOnlyGrows);

// ---------------------------------------------------------------------------
// Interruptions.

// Where a draft stands, for what an interruption must undo.
enum class DraftStage {
    none,         // nothing made yet, or nothing left to undo
    unnamed,      // a file without a name: it goes with the process
    named,        // a draft with a name, or a new report made under its own name
    keptInPlace,  // a report written in place, its previous bytes kept
};

// What an interruption that ends the tool undoes before it ends.
enum class Undo {
    nothing,
    removeName,   // the draft's name, and with it the draft
    putBytesBack  // the report's previous bytes, and its length
};

Undo undoOnInterruption(DraftStage stage);

}  // namespace tilesift
