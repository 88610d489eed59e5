#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "common/line_breaks.h"
#include "report/draft_file.h"

namespace tilesift {

namespace {

// What the console's Ctrl-C, Ctrl-Break and close events undo while a draft
// is open. The handler runs on a thread of its own, so this is the
// process's own, kept lock-free for it; what it points to belongs to the
// draft. Drafts are opened with FILE_SHARE_DELETE, so that one can be
// removed while it is still open.
std::atomic<const wchar_t*> pendingName{nullptr};
std::atomic<HANDLE> pendingRestoreFile{INVALID_HANDLE_VALUE};
std::atomic<const char*> pendingRestoreBytes{nullptr};
std::atomic<std::size_t> pendingRestoreSize{0};

// Held by the draft's steps that an event must not meet half done
// (holdInterruptions), and taken by the event's handler before it undoes
// anything; the handler never gives it back, as the process then ends.
SRWLOCK steps = SRWLOCK_INIT;

// The byte that lockDraft locks: far beyond the end of any report, so that
// the lock never stands in the way of writing one.
constexpr DWORD LOCKED_OFFSET_HIGH = 0x7FFFFFFF;

// How long replaceFile waits, at the most, for another program to let go of
// the report, and the first pause between tries (doubled each time).
constexpr DWORD REPLACE_PATIENCE_MS = 2000;
constexpr DWORD FIRST_PAUSE_MS = 10;

bool writeAllAt(HANDLE file, const char* bytes, std::size_t size, std::uint64_t offset) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) {
        return false;
    }
    while (size > 0) {
        DWORD count = 0;
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(file, bytes, wanted, &count, nullptr) || count == 0) {
            return false;
        }
        bytes += count;
        size -= count;
    }
    return true;
}

bool cutFile(HANDLE file, std::uint64_t size) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// Undoes the draft; the default handler, next in line, then ends the
// process as the event would.
BOOL WINAPI undoDraft(DWORD) {
    AcquireSRWLockExclusive(&steps);
    if (const HANDLE file = pendingRestoreFile.load(); file != INVALID_HANDLE_VALUE) {
        const std::size_t size = pendingRestoreSize.load();
        if (writeAllAt(file, pendingRestoreBytes.load(), size, 0)) {
            cutFile(file, size);
        }
    } else if (const wchar_t* name = pendingName.load(); name != nullptr) {
        DeleteFileW(name);
    }
    return FALSE;
}

HANDLE handleOf(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

FileHandle fileHandle(HANDLE file) {
    return file == INVALID_HANDLE_VALUE ? NO_FILE : reinterpret_cast<FileHandle>(file);
}

OpenError openError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return OpenError::notFound;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return OpenError::exists;
        case ERROR_ACCESS_DENIED:
        case ERROR_FILENAME_EXCED_RANGE:
            return OpenError::refused;
        default:
            return OpenError::other;
    }
}

// Whether `error` says that another program holds a file open for a
// moment, as virus scanners and search indexers do with new files.
bool heldByAnother(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

std::optional<FileIdentity> identityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION& information) {
    if (!GetFileInformationByHandle(file, &information)) {
        return std::nullopt;
    }
    return FileIdentity{information.dwVolumeSerialNumber,
                        std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

// The path of the file that `file` is open on, after every link on the way
// to it; empty when it cannot be told.
std::filesystem::path finalPath(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length >= path.size()) {
        path.resize(length);
        length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= path.size()) {
        return {};
    }
    path.resize(length);
    return path;
}

OVERLAPPED lockedByte() {
    OVERLAPPED where{};
    where.OffsetHigh = LOCKED_OFFSET_HIGH;
    return where;
}

}  // namespace

// Opening a name follows its links, as the system allows. What is there is
// first opened for its attributes alone, which needs no permission to read
// or write it: a pipe or a device (NUL, CON) is no report.
ExistingFile openExisting(const std::filesystem::path& name) {
    constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    ExistingFile existing;
    const HANDLE probe = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        existing.opened.error = openError(GetLastError());
        return existing;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    existing.identity = identityOf(probe, information);
    const bool regular = existing.identity && GetFileType(probe) == FILE_TYPE_DISK &&
                         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    existing.finalPath = finalPath(probe);
    CloseHandle(probe);
    if (!existing.identity) {
        existing.opened.error = OpenError::other;
        return existing;
    }
    if (!regular) {
        existing.opened.error = OpenError::irregular;
        return existing;
    }
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    existing.readable = file != INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        file =
            CreateFileW(name.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        existing.opened.error = openError(GetLastError());
        return existing;
    }
    BY_HANDLE_FILE_INFORMATION opened{};
    if (identityOf(file, opened) != existing.identity) {
        CloseHandle(file);  // another file took its place meanwhile
        existing.opened.error = OpenError::other;
        return existing;
    }
    existing.opened.handle = fileHandle(file);
    existing.size = std::uint64_t{opened.nFileSizeHigh} << 32 | opened.nFileSizeLow;
    return existing;
}

OpenedFile createNew(const std::filesystem::path& name) {
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {NO_FILE, openError(GetLastError())};
    }
    return {fileHandle(file), OpenError::none};
}

bool lockDraft(FileHandle file) {
    OVERLAPPED where = lockedByte();
    return LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where);
}

void removeIfAbandoned(const std::filesystem::path& name) {
    const HANDLE file =
        CreateFileW(name.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    OVERLAPPED where = lockedByte();
    // Removed only while this holds its lock: the file is gone when it is
    // closed.
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(file);
}

std::optional<std::uint64_t> writeText(FileHandle file, std::string_view text) {
    const std::string lines = withCrLf(text);
    std::string_view rest = lines;
    while (!rest.empty()) {
        DWORD count = 0;
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30));
        if (!WriteFile(handleOf(file), rest.data(), wanted, &count, nullptr) || count == 0) {
            return std::nullopt;
        }
        rest.remove_prefix(count);
    }
    return lines.size();
}

std::optional<std::string> readStart(FileHandle file, std::uint64_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN)) {
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!ReadFile(handleOf(file), bytes.data() + done, wanted, &got, nullptr) || got == 0) {
            return std::nullopt;
        }
        done += got;
    }
    // Writing goes on from the start.
    return SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN) ? std::optional(std::move(bytes))
                                                                        : std::nullopt;
}

bool writeAtStart(FileHandle file, std::string_view bytes) {
    return writeAllAt(handleOf(file), bytes.data(), bytes.size(), 0);
}

bool cutTo(FileHandle file, std::uint64_t size) {
    return cutFile(handleOf(file), size);
}

bool closeFile(FileHandle file) {
    return CloseHandle(handleOf(file));
}

// replaceFile carries them over.
void copyAttributes(FileHandle, FileHandle) {}

// Whether another program holds `name` open so that it may not be replaced
// now, as virus scanners and search indexers do for a moment with new
// files: opening it to be removed says so, where ReplaceFileW would leave
// files of its own behind under Wine.
bool heldOpen(const std::filesystem::path& name) {
    const HANDLE file = CreateFileW(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return heldByAnother(GetLastError());
    }
    CloseHandle(file);
    return false;
}

// ReplaceFileW keeps the replaced report's attributes and security; where
// there is no report to replace, or the file system cannot do that, the
// replacement is moved over it by name instead. While another program
// holds the report, it waits and tries again.
bool replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& replaced) {
    DWORD waited = 0;
    for (DWORD pause = FIRST_PAUSE_MS;; pause *= 2) {
        if (!heldOpen(replaced)) {
            if (ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                             nullptr)) {
                return true;
            }
            DWORD error = GetLastError();
            if (!heldByAnother(error)) {
                if (MoveFileExW(replacement.c_str(), replaced.c_str(), MOVEFILE_REPLACE_EXISTING)) {
                    return true;
                }
                error = GetLastError();
            }
            if (!heldByAnother(error)) {
                return false;
            }
        }
        if (waited >= REPLACE_PATIENCE_MS) {
            return false;
        }
        Sleep(pause);
        waited += pause;
    }
}

void removeFile(const std::filesystem::path& name) {
    DeleteFileW(name.c_str());
}

void watchInterruptions(const InterruptionCleanup& cleanup) {
    pendingName.store(cleanup.removeName);
    pendingRestoreBytes.store(cleanup.restoreBytes);
    pendingRestoreSize.store(cleanup.restoreSize);
    pendingRestoreFile.store(cleanup.restoreFile == NO_FILE ? INVALID_HANDLE_VALUE : handleOf(cleanup.restoreFile));
    SetConsoleCtrlHandler(undoDraft, TRUE);
}

void stopWatchingInterruptions() {
    SetConsoleCtrlHandler(undoDraft, FALSE);
    pendingRestoreFile.store(INVALID_HANDLE_VALUE);
    pendingName.store(nullptr);
}

void holdInterruptions() {
    AcquireSRWLockExclusive(&steps);
}

void releaseInterruptions() {
    ReleaseSRWLockExclusive(&steps);
}

}  // namespace tilesift
