#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_identity.h"

// The system calls under a report's draft (report_draft.cpp), one file per
// platform: draft_file_posix.cpp and draft_file_windows.cpp. Each does one
// thing and says whether it worked; the decisions are the draft's.

namespace tilesift {

// A file open for writing: a descriptor, or a Windows handle.
using FileHandle = std::intptr_t;
inline constexpr FileHandle NO_FILE = -1;

// Why a file did not open.
enum class OpenError {
    none,
    notFound,   // nothing has that name
    exists,     // something has that name already
    refused,    // it may not be written, or a link on the way may not be followed
    irregular,  // what has that name is no regular file: a folder, a FIFO, a device
    other,
};

struct OpenedFile {
    FileHandle handle = NO_FILE;
    OpenError error = OpenError::none;
};

// What a report's path leads to.
struct ExistingFile {
    OpenedFile opened;                     // a regular file, for writing
    bool readable = false;                 // opened for reading as well
    std::optional<FileIdentity> identity;  // of whatever is there, opened or not
    std::uint64_t size = 0;                // of the file opened
    std::filesystem::path finalPath;       // where it is, after links
};

// Follows `name` through its links as the system would follow them for
// this process (a link it would refuse to follow, such as one planted by
// another user in a shared folder, is refused), tells what is there by
// opening it without its contents, and opens a regular file for writing,
// without cutting it, and for reading too where it may be read. Anything
// else is irregular. A FIFO does not hold it up.
ExistingFile openExisting(const std::filesystem::path& name);

// Makes a new, empty file `name`, only if nothing has that name yet.
OpenedFile createNew(const std::filesystem::path& name);

// Marks the file as a draft that is being written, until it is closed, so
// that no other run takes it for an abandoned one: false when that fails.
bool lockDraft(FileHandle file);

// Removes `name` if it is a regular file that no run marks as being
// written (see lockDraft): the draft of a run that is gone.
void removeIfAbandoned(const std::filesystem::path& name);

// Writes `text` at the end of what was written so far, each "\n" as the
// platform's line break: the bytes written, or nullopt when a write failed.
std::optional<std::uint64_t> writeText(FileHandle file, std::string_view text);

// The first `size` bytes of a file opened for reading; nullopt when they
// cannot be read.
std::optional<std::string> readStart(FileHandle file, std::uint64_t size);

// Writes `bytes` at the start of the file, over what is there.
bool writeAtStart(FileHandle file, std::string_view bytes);

// Cuts the file to `size` bytes.
bool cutTo(FileHandle file, std::uint64_t size);

// Closes the file; false when that reports a failed write.
bool closeFile(FileHandle file);

// Gives `to` what the file `from` carries beside its bytes, where the
// platform lets a file take it: on POSIX systems the owner and group,
// the permissions without setuid, setgid and sticky bits, and the extended
// attributes (ACLs among them). Windows carries them over in replaceFile.
void copyAttributes(FileHandle from, FileHandle to);

// Puts the file `replacement` in the place of `replaced`, by name, in one
// step: no moment without a file there. Waits a moment and tries again
// while another program holds `replaced` open (Windows).
bool replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& replaced);

void removeFile(const std::filesystem::path& name);

// What an interruption of the tool undoes before the tool ends: it removes
// `removeName`, or it writes `restoreBytes` back at the start of
// `restoreFile` and cuts that to their length. Whatever it points to stays
// in place until stopWatchingInterruptions.
struct InterruptionCleanup {
    const std::filesystem::path::value_type* removeName = nullptr;
    FileHandle restoreFile = NO_FILE;
    const char* restoreBytes = nullptr;
    std::size_t restoreSize = 0;
};

// Until stopWatchingInterruptions, the ways to end the tool that it can
// catch (SIGINT, SIGTERM, SIGHUP and SIGQUIT; on Windows Ctrl-C, Ctrl-Break
// and closing the console window) carry out `cleanup` before the tool ends
// as it would have. Called while interruptions are held.
void watchInterruptions(const InterruptionCleanup& cleanup);
void stopWatchingInterruptions();

// Between the two, an interruption waits, so that it never meets a step
// half done (a file made but not yet watched, a write into a report being
// put back).
void holdInterruptions();
void releaseInterruptions();

}  // namespace tilesift
