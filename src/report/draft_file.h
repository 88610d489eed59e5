#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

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
    refused,    // the folder may not be written to, or the name is too long for it
    irregular,  // what has that name is no regular file: a folder, a FIFO, a device
    other,
};

struct OpenedFile {
    FileHandle handle = NO_FILE;
    OpenError error = OpenError::none;
};

// What a report's path names, opened for writing as it stands, after every
// link on the way; opening it does not wait for a FIFO's reader.
struct ExistingFile {
    OpenedFile opened;
    std::uint64_t size = 0;           // of the file opened
    std::filesystem::path finalPath;  // where it is, after links; empty where that is not asked
};

// Opens the regular file `name` names for writing, without cutting it;
// anything else is closed again (irregular).
ExistingFile openExisting(const std::filesystem::path& name);

// Makes a new, empty file `name`, only if nothing has that name yet.
OpenedFile createNew(const std::filesystem::path& name);

// Writes `text` at the end of what was written so far, each "\n" as the
// platform's line break: the bytes written, or nullopt when a write failed.
std::optional<std::uint64_t> writeText(FileHandle file, std::string_view text);

// Cuts the file to `size` bytes.
bool cutTo(FileHandle file, std::uint64_t size);

// Closes the file; false when that reports a failed write.
bool closeFile(FileHandle file);

// Gives `to` the permissions of `from`, where the platform has any.
void copyPermissions(FileHandle from, FileHandle to);

// Puts the file `replacement` in the place of `replaced`, by name, in one
// step: no moment without a file there.
bool replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& replaced);

void removeFile(const std::filesystem::path& name);

// Until stopWatchingInterruptions, the ways to end the tool that it can
// catch (SIGINT, SIGTERM, SIGHUP and SIGQUIT; on Windows Ctrl-C, Ctrl-Break
// and closing the console window) remove the file `name` before it ends,
// after emptying `emptyFirst` where that is a file (on POSIX systems only).
// `name` is a complete, null-terminated path in memory that the watch now
// owns, so that the handler needs no memory of its own.
void watchInterruptions(std::unique_ptr<std::filesystem::path::value_type[]> name, FileHandle emptyFirst);
void stopWatchingInterruptions();

}  // namespace tilesift
