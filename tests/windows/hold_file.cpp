// A Windows program for the tests under Wine that stands in for a virus
// scanner or search indexer: it holds a file open, sharing reads and
// writes but not its removal, as such programs do for a moment with a new
// file, so that nothing can replace it meanwhile.
//
//   hold_file FILE MILLISECONDS
//
// It opens FILE and prints "held"; once a draft of a report
// ("*.tilesift-tmp") is there beside it, or after 10 seconds, it holds
// FILE MILLISECONDS longer, then lets go and ends.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: hold_file FILE MILLISECONDS\n", stderr);
        return 2;
    }
    const HANDLE file =
        CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("cannot open: error %lu\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    std::wstring drafts = argv[1];
    const std::size_t separator = drafts.find_last_of(L"\\/");
    drafts = (separator == std::wstring::npos ? L"" : drafts.substr(0, separator + 1)) + L"*.tilesift-tmp";
    for (int waited = 0; waited < 10000; waited += 5) {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(drafts.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            break;
        }
        Sleep(5);
    }
    Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    CloseHandle(file);
    return 0;
}
