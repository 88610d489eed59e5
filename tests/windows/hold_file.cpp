// A Windows program for the tests under Wine that stands in for another
// program holding a file open: a virus scanner or search indexer, as such
// programs do for a moment with a new file, or a reader that locks part of
// it.
//
//   hold_file FILE MILLISECONDS HOW
//
// HOW is how it holds FILE, open for reading:
//   read       others may read FILE;
//   readwrite  others may read and write it;
//   none       others may do nothing with it;
//   lock       others may read, write and remove it, and it locks the one
//              byte at offset 0x7FFFFFFF00000000, far beyond the end of any
//              file, as tilesift locks a report for its turn.
// Only `lock` shares the file's removal: with the others nothing can
// replace the file meanwhile.
//
// It opens FILE (and takes the lock) and prints "held"; then it waits for
// the test to let it go: for a file named FILE + ".release" to appear,
// which it removes. It holds FILE MILLISECONDS longer, then closes it,
// prints "let go" and ends. The test makes the release file at the moment
// the hold is to cover (when the tool announces that it is about to write
// the report), so that the program that meets the hold is made to wait
// MILLISECONDS, however long it took to get there.
//
// Exit status: 0; 1 when FILE cannot be opened or locked, or the release
// file cannot be removed; 2 on wrong arguments; 3 when no release file
// appeared within 20 seconds (FILE is let go all the same, MILLISECONDS
// later).

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD RELEASE_PATIENCE_MS = 20000;
constexpr DWORD LOOK_EVERY_MS = 5;

// The byte that tilesift locks for a report's turn.
constexpr DWORD LOCKED_OFFSET_HIGH = 0x7FFFFFFF;

bool holdMode(const wchar_t* word, DWORD& share, bool& lock) {
    lock = false;
    if (std::wcscmp(word, L"read") == 0) {
        share = FILE_SHARE_READ;
    } else if (std::wcscmp(word, L"readwrite") == 0) {
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    } else if (std::wcscmp(word, L"none") == 0) {
        share = 0;
    } else if (std::wcscmp(word, L"lock") == 0) {
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        lock = true;
    } else {
        return false;
    }
    return true;
}

bool exists(const std::wstring& name) {
    return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    DWORD share = 0;
    bool lock = false;
    if (argc != 4 || !holdMode(argv[3], share, lock)) {
        std::fputs("usage: hold_file FILE MILLISECONDS read|readwrite|none|lock\n", stderr);
        return 2;
    }
    const DWORD longer = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("cannot open: error %lu\n", GetLastError());
        return 1;
    }
    OVERLAPPED farByte{};
    farByte.OffsetHigh = LOCKED_OFFSET_HIGH;
    if (lock && !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &farByte)) {
        std::printf("cannot lock: error %lu\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);

    const std::wstring release = std::wstring(argv[1]) + L".release";
    bool released = false;
    for (DWORD waited = 0; !released && waited < RELEASE_PATIENCE_MS; waited += LOOK_EVERY_MS) {
        released = exists(release);
        if (!released) {
            Sleep(LOOK_EVERY_MS);
        }
    }
    const bool removed = !released || DeleteFileW(release.c_str());
    const DWORD removeError = removed ? ERROR_SUCCESS : GetLastError();
    Sleep(longer);
    CloseHandle(file);
    std::printf("let go\n");
    if (!removed) {
        std::printf("cannot remove the release file: error %lu\n", removeError);
        return 1;
    }
    if (!released) {
        std::printf("no release file within %lu ms\n", RELEASE_PATIENCE_MS);
        return 3;
    }
    return 0;
}
