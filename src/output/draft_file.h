#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/file.h"
#include "common/file_identity.h"
#include "output/draft_rules.h"

// The system calls under an output file's draft (output_draft.cpp), one file
// per platform: draft_file_linux.cpp (it uses calls only Linux has) and
// draft_file_windows.cpp. Each does one thing and says whether it worked;
// the decisions are the draft's and draft_rules'.

namespace tilesift {

struct Opened {
    File file;
    OpenError error = OpenError::none;
};

// What an output file's path leads to.
struct ExistingFile {
    Opened opened;                         // a regular file, for writing
    bool readable = false;                 // opened for reading as well
    std::optional<FileIdentity> identity;  // of whatever is there, opened or not
    std::filesystem::path finalPath;       // where it is, after links
};

// Follows `name` through its links as the system would follow them for
// this process (see followLinks), tells what is there by opening it without
// its contents, and opens a regular file for writing, without cutting it,
// and for reading too where it may be read. Anything else is irregular. A
// FIFO does not hold it up.
ExistingFile openExisting(const std::filesystem::path& name);

// The size of an open file; nullopt when it cannot be told.
std::optional<std::uint64_t> sizeOf(const File& file);

// The identity of whatever `name` leads to, links followed; nullopt when
// nothing is there.
std::optional<FileIdentity> identityAt(const std::filesystem::path& name);

// A new draft without a name in the folder `folder`, which no other
// process can reach, and which goes with the process; unsupported where the
// system or the file system has no such files.
Opened createUnnamedDraft(const std::filesystem::path& folder);

// A new draft named `name`, only if nothing has that name yet, which only
// its owner may read (on Windows: shared with no one, and marked to be
// removed when its handle is closed, until unmarkDraft).
Opened createNamedDraft(const std::filesystem::path& name);

// A new, empty report named `name`, only if nothing has that name yet, with
// the permissions a new file gets.
Opened createReport(const std::filesystem::path& name);

// Gives the draft without a name (createUnnamedDraft) the name `name`:
// exists when something has that name already.
Naming nameDraft(const File& draft, const std::filesystem::path& name);

// Puts on, or takes back, the mark that removes a draft when its handle is
// closed (Windows; a draft elsewhere has no such mark).
bool markDraft(const File& draft, bool marked);

// Takes the draft's lock, without waiting: false when another run holds it.
// Drafts are locked as long as they are written; a reader is never kept
// out.
bool tryLock(const File& draft);

// Takes the output's turn, without waiting: false while another process
// holds a lock on it, as a run writing it in place does until it is done
// (on Linux a write lock of the open file, which conflicts with any lock a
// reader takes; on Windows a lock of one byte far beyond its end). Only runs
// writing the output in place take turns: a reader is never kept out, and
// a run that puts a whole draft in the output's place takes none.
bool tryTakeTurn(const File& output);

// The flags of the folder `folder` (FS_IOC_GETFLAGS on Linux); nullopt where
// they cannot be read, and on Windows.
std::optional<std::uint32_t> folderFlags(const std::filesystem::path& folder);

// Gives `to` what the file `from` carries beside its bytes, where the
// platform lets a file take it: on POSIX systems the owner and group,
// keptMode of its permissions and the extended attributes (ACLs among
// them); on Windows its access control list and attributes, as
// draftSecurity says (under Wine, no more than `from` allowed). What `to`
// is to take only once it is in its output's place, where it would keep a
// draft from being removed (under Wine, read-only), is left for
// giveAttributesInPlace: the attributes it returns, 0 for none.
std::uint32_t copyAttributes(const File& from, const File& to);

// Gives the draft, now in its output's place, the attributes copyAttributes
// left for then (Windows; there are none elsewhere).
void giveAttributesInPlace(const File& output, std::uint32_t attributes);

// Gives a draft of a new file the permissions a new file gets.
void giveNewFileMode(const File& to);

// Copies the first `size` bytes of `from` to the end of `to`.
bool copyContents(const File& from, const File& to, std::uint64_t size);

// The line break of the platform's text files: "\n", or "\r\n" on Windows.
std::string_view lineBreak();

// Writes `bytes` at the end of what was written so far; false when a write
// failed.
bool writeBytes(const File& file, std::string_view bytes);

// Reads the `size` bytes at `offset` into `bytes`, without moving where the
// next write goes; false when they cannot all be read.
bool readAt(const File& file, char* bytes, std::uint64_t size, std::uint64_t offset);

// Writes `bytes` at the start of the file, over what is there.
bool writeAtStart(const File& file, std::string_view bytes);

// Cuts the file to `size` bytes.
bool cutTo(const File& file, std::uint64_t size);

// Whether what was written reached the file: where the file system reports
// a failed write only when a file is closed (NFS), a copy of the
// descriptor is closed to hear it, and the file stays open and locked.
bool checkWritten(const File& file);

// Puts the draft `draft`, named `draftName`, in the place of `output` in
// one step, with no moment without a file there: held when another program
// holds the output (Windows). `replaced`, the output open (or no file), is
// kept open where the system can replace a file that is open; where it
// cannot (Windows before POSIX semantics, and Wine), it is closed first.
Replacing replaceWithDraft(const File& draft, const std::filesystem::path& draftName, File& replaced,
                           const std::filesystem::path& output);

void removeName(const std::filesystem::path& name);

// A file with a draft's name, opened to be judged (isLeftoverDraft) and
// locked, where its lock was free, so that no run takes it meanwhile.
struct LeftoverCandidate {
    File file;
    LeftoverFacts facts;
};

// Opens the file named `name` in the folder `folder` to judge it; nullopt
// when it does not open.
std::optional<LeftoverCandidate> examineLeftover(const std::filesystem::path& folder, const NativeName& name);

// Removes the candidate, still locked: the file it opened, only if `name`
// in `folder` still leads to it.
void removeLeftover(const LeftoverCandidate& candidate, const std::filesystem::path& folder, const NativeName& name);

// The calls of an interruption's undo (draft_interruptions) that the
// system's own writes do not make, by the system's own values, as a signal
// handler may make them: cutting the open file `file` to `length` bytes,
// and removing the name `name`.
void cutOnInterruption(NativeFile file, std::uint64_t length);
void removeOnInterruption(const std::filesystem::path::value_type* name);

}  // namespace tilesift
