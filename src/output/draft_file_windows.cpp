#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "common/file_windows.h"
#include "common/system_io.h"
#include "output/draft_file.h"

namespace tilesift {

namespace {

// The byte that tryLock locks: far beyond the end of any output, so that
// the lock never stands in the way of writing or reading one.
constexpr DWORD LOCKED_OFFSET_HIGH = 0x7FFFFFFF;

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FileRenameInfoEx, which MinGW-w64 declares only for a later Windows 10
// than the one this build targets.
constexpr auto RENAME_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

bool cutFile(HANDLE file, std::uint64_t size) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

Opened opened(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE) {
        return {File(), openErrorOfWindows(GetLastError())};
    }
    return {fileOf(file), OpenError::none};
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

// `name` as an absolute path, as the system makes it (a "\\?\" path as it
// is); empty when it cannot.
std::wstring fullPath(const std::filesystem::path& name) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) {
        return {};
    }
    full.resize(length);
    return full;
}

std::filesystem::path finalPathOf(const std::filesystem::path& name) {
    const File opened = fileOf(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return opened.isOpen() ? finalPath(handleOf(opened)) : std::filesystem::path();
}

OVERLAPPED lockedByte() {
    OVERLAPPED where{};
    where.OffsetHigh = LOCKED_OFFSET_HIGH;
    return where;
}

bool markForRemoval(HANDLE file, bool marked) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(marked ? TRUE : FALSE)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Whether the file's owner is the user this process runs as.
bool ownedByUser(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &security) != ERROR_SUCCESS) {
        return false;
    }
    bool same = false;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        auto user = std::make_unique<unsigned char[]>(size);
        if (size > 0 && GetTokenInformation(token, TokenUser, user.get(), size, &size)) {
            same = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid) != 0;
        }
        CloseHandle(token);
    }
    LocalFree(security);
    return same;
}

std::uint64_t fileTimeTicks(const FILETIME& time) {
    return std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

// The regular file found at `name`, `found`, opened for writing, and for
// reading as well where it may be read, as nextCallOfWindows says.
Opened openToWrite(const std::filesystem::path& name, const FileIdentity& found, bool& readable) {
    File file = fileOf(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    readable = file.isOpen();
    const DWORD error = file.isOpen() ? ERROR_SUCCESS : GetLastError();
    if (nextCallOfWindows(DraftCall::openReadWrite, error) == DraftCall::openWriteOnly) {
        file = fileOf(CreateFileW(name.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    }
    if (!file.isOpen()) {
        return {File(), openErrorOfWindows(GetLastError())};
    }
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!isFileFound(found, identityOf(handleOf(file), opened))) {
        return {File(), OpenError::moved};
    }
    return {std::move(file), OpenError::none};
}

}  // namespace

// Opening a name follows its links, as the system allows. What is there is
// first opened for its attributes alone, which needs no permission to read
// or write it: a pipe or a device (NUL, CON) is no output.
ExistingFile openExisting(const std::filesystem::path& name) {
    ExistingFile existing;
    BY_HANDLE_FILE_INFORMATION information{};
    bool regular = false;
    {
        const File probe = fileOf(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!probe.isOpen()) {
            existing.opened.error = openErrorOfWindows(GetLastError());
            return existing;
        }
        existing.identity = identityOf(handleOf(probe), information);
        regular = existing.identity && isRegularFile(handleOf(probe), information);
        existing.finalPath = finalPath(handleOf(probe));
    }
    if (!existing.identity) {
        existing.opened.error = OpenError::other;
        return existing;
    }
    if (!regular) {
        existing.opened.error = OpenError::irregular;
        return existing;
    }
    existing.opened = openToWrite(name, *existing.identity, existing.readable);
    return existing;
}

std::optional<std::uint64_t> sizeOf(const File& file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(file), &size)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<FileIdentity> identityAt(const std::filesystem::path& name) {
    const File opened = fileOf(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    return opened.isOpen() ? identityOf(handleOf(opened), information) : std::nullopt;
}

Opened createUnnamedDraft(const std::filesystem::path&) {
    return {File(), OpenError::unsupported};
}

// Never FILE_FLAG_DELETE_ON_CLOSE, whose mark cannot be taken back.
Opened createNamedDraft(const std::filesystem::path& name) {
    Opened draft = opened(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (draft.file.isOpen()) {
        markForRemoval(handleOf(draft.file), true);
    }
    return draft;
}

Opened createReport(const std::filesystem::path& name) {
    return opened(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

Naming nameDraft(const File&, const std::filesystem::path&) {
    return Naming::failed;  // Windows has no files without a name
}

bool markDraft(const File& draft, bool marked) {
    return markForRemoval(handleOf(draft), marked);
}

bool tryLock(const File& draft) {
    OVERLAPPED where = lockedByte();
    return LockFileEx(handleOf(draft), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
}

bool tryTakeTurn(const File& output) {
    return tryLock(output);
}

std::optional<std::uint32_t> folderFlags(const std::filesystem::path&) {
    return std::nullopt;
}

namespace {

// Wine's ntdll exports wine_get_version; Windows' never does.
bool runsUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The empty list, given by the call that keeps a security descriptor as it
// is given: SetSecurityInfo, in Wine, would add the folder's inheritable
// entries to it.
void giveEmptyList(HANDLE file) {
    ACL empty{};
    SECURITY_DESCRIPTOR security{};
    if (InitializeAcl(&empty, sizeof empty, ACL_REVISION) &&
        InitializeSecurityDescriptor(&security, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&security, TRUE, &empty, FALSE)) {
        SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, &security);
    }
}

void giveFileAttributes(HANDLE file, std::uint32_t attributes) {
    if (attributes != 0) {
        FILE_BASIC_INFO basic{};  // times of zero are left as they are
        basic.FileAttributes = attributes;
        SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
}

}  // namespace

// What is given is draftSecurity's to say.
std::uint32_t copyAttributes(const File& from, const File& to) {
    ReplacedSecurity replaced;
    replaced.underWine = runsUnderWine();
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetSecurityInfo(handleOf(from), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &access, nullptr,
                        &security) == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        replaced.listRead = GetSecurityDescriptorControl(security, &control, &revision) != 0;
        replaced.listProtected = (control & SE_DACL_PROTECTED) != 0;
    }
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handleOf(from), FileBasicInfo, &basic, sizeof basic)) {
        replaced.attributes = basic.FileAttributes;
    }
    const DraftSecurity given = draftSecurity(replaced);
    switch (given.list) {
        case ListGiven::inheriting:
            SetSecurityInfo(handleOf(to), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, access,
                            nullptr);
            break;
        case ListGiven::protectedList:
            SetSecurityInfo(handleOf(to), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, access,
                            nullptr);
            break;
        case ListGiven::grantsNothing:
            giveEmptyList(handleOf(to));
            break;
        case ListGiven::none:
            break;
    }
    LocalFree(security);
    giveFileAttributes(handleOf(to), given.attributes);
    return given.thenAttributes;  // read-only would keep the draft from being marked for removal again
}

void giveAttributesInPlace(const File& output, std::uint32_t attributes) {
    giveFileAttributes(handleOf(output), attributes);
}

void giveNewFileMode(const File&) {}

// Only a draft without a name is copied, and Windows makes none (see
// createUnnamedDraft).
bool copyContents(const File&, const File&, std::uint64_t) {
    return false;
}

std::string_view lineBreak() {
    return "\r\n";
}

bool writeBytes(const File& file, std::string_view bytes) {
    return writeAll(file.native(), bytes.data(), bytes.size());
}

// By offset, the file's position put back where it was (see system_io), so
// that writing goes on where it stood.
bool readAt(const File& file, char* bytes, std::uint64_t size, std::uint64_t offset) {
    return readAll(file.native(), bytes, static_cast<std::size_t>(size), static_cast<std::int64_t>(offset));
}

bool writeAtStart(const File& file, std::string_view bytes) {
    return writeAll(file.native(), bytes.data(), bytes.size(), 0);
}

bool cutTo(const File& file, std::uint64_t size) {
    return cutFile(handleOf(file), size);
}

// Windows reports a failed write at the write.
bool checkWritten(const File&) {
    return true;
}

// By the draft's handle, to the output's absolute path (a relative one would
// be taken from the working folder, not the draft's): with
// POSIX semantics where the system has them (the output may then stay open
// where its removal is shared, as this run's own handle on it does), else
// as older systems and Wine do (nextCallOfWindows).
Replacing replaceWithDraft(const File& draft, const std::filesystem::path&, File& replaced,
                           const std::filesystem::path& output) {
    const std::wstring name = fullPath(output);
    if (name.empty()) {
        return Replacing::failed;
    }
    const std::size_t size = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    auto buffer = std::make_unique<unsigned char[]>(size);
    const auto rename = [&](FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags) {
        std::fill(buffer.get(), buffer.get() + size, 0);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.get());
        info->Flags = flags;  // shares its first byte with ReplaceIfExists
        info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
        std::copy(name.begin(), name.end(), info->FileName);
        return SetFileInformationByHandle(handleOf(draft), kind, info, static_cast<DWORD>(size)) != 0
                   ? DWORD{ERROR_SUCCESS}
                   : GetLastError();
    };
    DWORD error = rename(RENAME_INFO_EX, FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS);
    if (nextCallOfWindows(DraftCall::posixRename, error) == DraftCall::olderRename) {
        // The older rename replaces no file that is open, even with its
        // removal shared.
        replaced.close();
        error = rename(FileRenameInfo, TRUE);
    }
    return replacingOfWindows(error);
}

void removeName(const std::filesystem::path& name) {
    DeleteFileW(name.c_str());
}

// Opened as any program opens a name, links followed: the path the handle
// leads to tells a link from the file itself, where a link's attributes
// would not (Wine sets none for links).
std::optional<LeftoverCandidate> examineLeftover(const std::filesystem::path& folder, const NativeName& name) {
    const std::filesystem::path path = folder / name;
    LeftoverCandidate candidate;
    candidate.file = fileOf(CreateFileW(path.c_str(), GENERIC_READ | DELETE | READ_CONTROL, SHARE_ALL, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!candidate.file.isOpen()) {
        return std::nullopt;
    }
    const std::optional<FileIdentity> identity = identityOf(handleOf(candidate.file), information);
    if (!identity) {
        return std::nullopt;
    }
    candidate.facts.identity = *identity;
    candidate.facts.regular = isRegularFile(handleOf(candidate.file), information) &&
                              isOwnName(finalPath(handleOf(candidate.file)), finalPathOf(folder), name);
    candidate.facts.links = information.nNumberOfLinks;
    candidate.facts.ownedByUser = ownedByUser(handleOf(candidate.file));
    candidate.facts.lockedByARun = !tryLock(candidate.file);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::uint64_t last = fileTimeTicks(information.ftLastWriteTime);
    const std::uint64_t ticks = fileTimeTicks(now) > last ? fileTimeTicks(now) - last : 0;
    candidate.facts.unchangedFor = std::chrono::seconds(ticks / 10'000'000);  // ticks of 100 ns
    return candidate;
}

// By the handle that was judged: the file goes when it is closed.
void removeLeftover(const LeftoverCandidate& candidate, const std::filesystem::path&, const NativeName&) {
    markForRemoval(handleOf(candidate.file), true);
}

void cutOnInterruption(NativeFile file, std::uint64_t length) {
    cutFile(handleOf(file), length);
}

// A draft shared with no one does not go this way: its mark removes it
// when the process ends.
void removeOnInterruption(const wchar_t* name) {
    DeleteFileW(name);
}

}  // namespace tilesift
