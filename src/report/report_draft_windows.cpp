#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "common/wide_text_windows.h"
#include "report/report_draft.h"

namespace tilesift {

namespace {

// The temporary file that the console's Ctrl-C, Ctrl-Break and close
// events remove while a draft is open. The handler runs on a thread of
// its own, so this is the process's own, kept lock-free for it: a copy of
// the name, owned here. The draft is opened with FILE_SHARE_DELETE, so
// that it can be removed while it is still open.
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

// Room for a copy of any name the draft of `report` may have, made before
// any file is opened, so that running out of memory leaves no file behind.
std::unique_ptr<wchar_t[]> roomForName(const std::filesystem::path& report) {
    const std::size_t longest =
        std::max(report.native().size(), draftName(report, DRAFT_NAME_ATTEMPTS - 1).native().size());
    return std::make_unique<wchar_t[]>(longest + 1);
}

void watchEvents(const ReportDraft& draft, std::unique_ptr<wchar_t[]> room) {
    if (draft.temporary.empty()) {
        return;
    }
    const std::wstring& name = draft.temporary.native();
    name.copy(room.get(), name.size());
    room[name.size()] = L'\0';
    pendingName.store(room.release());
    SetConsoleCtrlHandler(removeDraft, TRUE);
}

void unwatchEvents() {
    SetConsoleCtrlHandler(removeDraft, FALSE);
    std::unique_ptr<wchar_t[]>(pendingName.exchange(nullptr)).reset();
}

HANDLE openFile(const std::filesystem::path& name, DWORD disposition) {
    return CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A temporary file beside the report; INVALID_HANDLE_VALUE with the last
// error set when none can be made.
HANDLE openTemporary(ReportDraft& draft) {
    for (int attempt = 0; attempt < DRAFT_NAME_ATTEMPTS; ++attempt) {
        std::filesystem::path name = draftName(draft.report, attempt);
        const HANDLE file = openFile(name, CREATE_NEW);
        if (file != INVALID_HANDLE_VALUE) {
            draft.temporary = std::move(name);
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// Whether no temporary file can be made beside the report for a reason
// that leaves writing the report itself in place worth trying.
bool mayWriteInPlace(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE;
}

// The path of the file that `file` is open on, after every link on the
// way to it; nullopt when it cannot be told.
std::optional<std::filesystem::path> finalPath(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length >= path.size()) {
        path.resize(length);
        length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= path.size()) {
        return std::nullopt;
    }
    path.resize(length);
    return std::filesystem::path(path);
}

HANDLE handleOf(const ReportDraft& draft) {
    return reinterpret_cast<HANDLE>(draft.handle);
}

void closeDraft(ReportDraft& draft) {
    if (draft.handle != -1 && !CloseHandle(handleOf(draft))) {
        draft.failed = true;
    }
    draft.handle = -1;
}

bool cutTo(const ReportDraft& draft, std::uint64_t size) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(handleOf(draft), position, nullptr, FILE_BEGIN) && SetEndOfFile(handleOf(draft));
}

}  // namespace

std::optional<ReportDraft> openDraft(const std::filesystem::path& report) {
    ReportDraft draft;
    draft.report = report;
    // The report as it stands, looked at as the open file itself: a pipe or
    // a device (NUL, CON) is no report. Opening it follows links, so that
    // the draft goes beside a link's target and replaces that.
    const HANDLE existing =
        CreateFileW(report.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    if (existing == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) {
        return std::nullopt;
    }
    if (existing != INVALID_HANDLE_VALUE &&
        (GetFileType(existing) != FILE_TYPE_DISK || !GetFileInformationByHandle(existing, &information) ||
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
        CloseHandle(existing);
        return std::nullopt;
    }
    if (existing != INVALID_HANDLE_VALUE) {
        if (std::optional<std::filesystem::path> target = finalPath(existing)) {
            draft.report = std::move(*target);
        }
    }
    std::unique_ptr<wchar_t[]> room = roomForName(draft.report);

    HANDLE file = openTemporary(draft);
    if (file != INVALID_HANDLE_VALUE) {
        if (existing != INVALID_HANDLE_VALUE) {
            CloseHandle(existing);
        }
    } else if (existing != INVALID_HANDLE_VALUE && mayWriteInPlace(GetLastError())) {
        file = existing;
        draft.replacedSize = std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
    } else if (existing == INVALID_HANDLE_VALUE) {
        file = openFile(report, CREATE_NEW);
        draft.replacedSize = 0;
    } else {
        CloseHandle(existing);
    }
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    draft.handle = reinterpret_cast<std::intptr_t>(file);
    watchEvents(draft, std::move(room));
    return draft;
}

void writeDraft(ReportDraft& draft, std::string_view text) {
    const std::string lines = withCrLf(text);
    std::string_view rest = lines;
    while (!draft.failed && !rest.empty()) {
        DWORD count = 0;
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30));
        if (!WriteFile(handleOf(draft), rest.data(), wanted, &count, nullptr) || count == 0) {
            draft.failed = true;
            return;
        }
        draft.written += count;
        rest.remove_prefix(count);
    }
}

bool finishDraft(ReportDraft& draft) {
    if (!draft.failed && draft.replacedSize && draft.written < *draft.replacedSize && !cutTo(draft, draft.written)) {
        draft.failed = true;
    }
    if (draft.failed) {
        discardDraft(draft);
        return false;
    }
    closeDraft(draft);
    if (draft.failed || (!draft.temporary.empty() &&
                         !MoveFileExW(draft.temporary.c_str(), draft.report.c_str(), MOVEFILE_REPLACE_EXISTING))) {
        discardDraft(draft);
        return false;
    }
    unwatchEvents();
    return true;
}

void discardDraft(ReportDraft& draft) {
    if (draft.temporary.empty() && draft.handle != -1) {
        cutTo(draft, 0);
    }
    closeDraft(draft);
    DeleteFileW(draft.temporary.empty() ? draft.report.c_str() : draft.temporary.c_str());
    unwatchEvents();
}

}  // namespace tilesift
