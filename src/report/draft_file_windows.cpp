#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "common/line_breaks.h"
#include "report/draft_file.h"

namespace tilesift {

namespace {

// The file that the console's Ctrl-C, Ctrl-Break and close events remove
// while a draft is open. The handler runs on a thread of its own, so this
// is the process's own, kept lock-free for it: the name, owned here. Drafts
// are opened with FILE_SHARE_DELETE, so that one can be removed while it is
// still open.
std::atomic<wchar_t*> pendingName{nullptr};
static_assert(std::atomic<wchar_t*>::is_always_lock_free);

// Removes the draft; the default handler, next in line, then ends the
// process as the event would.
BOOL WINAPI removeDraft(DWORD) {
    if (const wchar_t* name = pendingName.load(); name != nullptr) {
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

}  // namespace

// The report as it stands, looked at as the open file itself: a pipe or a
// device (NUL, CON) is no report. Opening it follows links, and the draft
// goes beside a link's target, which it replaces.
ExistingFile openExisting(const std::filesystem::path& name) {
    ExistingFile existing;
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        existing.opened.error = openError(GetLastError());
        return existing;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        existing.opened.error = OpenError::irregular;
        return existing;
    }
    existing.opened.handle = fileHandle(file);
    existing.size = std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
    existing.finalPath = finalPath(file);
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

bool cutTo(FileHandle file, std::uint64_t size) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(handleOf(file), position, nullptr, FILE_BEGIN) && SetEndOfFile(handleOf(file));
}

bool closeFile(FileHandle file) {
    return CloseHandle(handleOf(file));
}

// A new file takes its permissions from its folder.
void copyPermissions(FileHandle, FileHandle) {}

bool replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& replaced) {
    return MoveFileExW(replacement.c_str(), replaced.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void removeFile(const std::filesystem::path& name) {
    DeleteFileW(name.c_str());
}

// A report written in place is not watched here: the events leave it as far
// as it was written.
void watchInterruptions(std::unique_ptr<wchar_t[]> name, FileHandle emptyFirst) {
    if (emptyFirst != NO_FILE) {
        return;
    }
    pendingName.store(name.release());
    SetConsoleCtrlHandler(removeDraft, TRUE);
}

void stopWatchingInterruptions() {
    SetConsoleCtrlHandler(removeDraft, FALSE);
    std::unique_ptr<wchar_t[]>(pendingName.exchange(nullptr)).reset();
}

}  // namespace tilesift
