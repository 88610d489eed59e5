#pragma once

#include <string_view>

namespace tilesift {

// The page map's style sheet, for its <style> element.
std::string_view pageMapStyle();

// The page map's script, for its last <script> element: it reads the
// page's data (the <body>'s data-first and data-count, and the tiles' text
// in the element #tiles, page_map_data.h) and draws the pages, the list of
// groups and what pointing, clicking and the keys show.
std::string_view pageMapScript();

}  // namespace tilesift
