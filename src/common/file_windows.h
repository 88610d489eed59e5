#pragma once

#include <windows.h>

#include <optional>

#include "common/file.h"
#include "common/file_identity.h"

// What the Windows files share about open files: the handle behind a File,
// and a file's identity and kind, each told in one place.

namespace tilesift {

// The handle that `file` is, as a File keeps it (see nativeOf).
HANDLE handleOf(NativeFile file);
HANDLE handleOf(const File& file);

// `handle` as a File keeps it, for the calls that take a NativeFile
// (system_io); the handle stays the caller's.
NativeFile nativeOf(HANDLE handle);

// Takes over `handle`, as CreateFileW gave it: no file where that failed
// (INVALID_HANDLE_VALUE).
File fileOf(HANDLE handle);

// The identity of the open file `file` (its volume's serial number and its
// index), with all that GetFileInformationByHandle tells of it put in
// `information`; nullopt when it cannot be told.
std::optional<FileIdentity> identityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION& information);

// Whether the open file `file`, of which `information` tells, is a regular
// file (see isRegularWindowsFile): not a folder, a pipe or a device.
bool isRegularFile(HANDLE file, const BY_HANDLE_FILE_INFORMATION& information);

}  // namespace tilesift
