#pragma once

#include <string>
#include <string_view>

namespace tilesift {

// Text between UTF-16, as Windows keeps names and console input, and UTF-8,
// as the tool keeps them.

std::string utf8FromWide(std::wstring_view wide);

// `bytes` in the code page `codePage` (CP_UTF8 for UTF-8) as UTF-16.
std::wstring wideFromCodePage(unsigned codePage, std::string_view bytes);

}  // namespace tilesift
