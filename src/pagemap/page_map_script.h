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

// What a page with pictures adds to the style sheet (page_map_pictures.css),
// after pageMapStyle: lines each ending in a line break.
std::string_view pictureStyle();

// The script of a page with pictures: pageMapScript with what draws each
// tile as the game does, from the #pictures element (picture_data.h), and
// the switch between pictures and squares. Both are made from page_map.js
// (embed_page_map.cmake). Lines each ending in a line break.
std::string_view pictureScript();

}  // namespace tilesift
