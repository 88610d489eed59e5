#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "common/wide_text_windows.h"
#include "console/arguments.h"

namespace tilesift {

// The arguments come from the wide command line, which holds every name as
// Explorer passed it; `argv` holds them in the ANSI code page, where a name
// outside it is lost.
std::vector<std::string> commandLineArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(utf8FromWide(wide[i]));
    }
    LocalFree(static_cast<HLOCAL>(wide));
    return arguments;
}

}  // namespace tilesift
