#include "pagemap/page_map_script.h"

// Made at build time from page_map.css, page_map_pictures.css and page_map.js
// (embed_page_map.cmake).
#include "page_map_embedded.h"

namespace tilesift {

std::string_view pageMapStyle() {
    return embedded::PAGE_MAP_STYLE;
}

std::string_view pageMapScript() {
    return embedded::PAGE_MAP_SCRIPT;
}

std::string_view pictureStyle() {
    return embedded::PICTURE_STYLE;
}

std::string_view pictureScript() {
    return embedded::PICTURE_SCRIPT;
}

}  // namespace tilesift
