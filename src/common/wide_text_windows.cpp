/*
 * Converts between UTF-16 and byte encodings with two calls each: the first, given no output
 * buffer, returns the size, and the second fills a string of that size.
 */
#include "common/wide_text_windows.h"

#include <windows.h>

namespace tilesift {

std::string utf8FromWide(std::wstring_view wide) {
    // The system call treats a length of 0 as an error, so empty text returns early.
    if (wide.empty()) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

std::wstring wideFromCodePage(unsigned codePage, std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), size);
    return wide;
}

}  // namespace tilesift
