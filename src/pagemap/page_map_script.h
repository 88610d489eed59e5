#pragma once

#include <string_view>

namespace tilesift {

// The page map's style sheet (page_map.css), for its <style> element: lines
// each ending in a line break.
std::string_view pageMapStyle();

// The page map's script (page_map.js), for its last <script> element: it
// reads the page's data (the <body>'s data-first and data-count, and the
// tiles' text in the element #tiles, page_map_data.h) and draws the pages,
// the list of groups and what pointing, clicking and the keys show. Lines
// each ending in a line break.
std::string_view pageMapScript();

}  // namespace tilesift
