#pragma once

// The names that the page map's HTML, written in C++ (page_map_text.cpp),
// shares with its style sheet (page_map.css), its script (page_map.js) and
// the browser test (tests/browser/page_map_test.py): element ids, a class,
// the keys of data- attributes and the kinds of the legend's cells. Each is
// named once, here. The names of what only the script makes (the pages'
// classes and ids, which it shares with the style sheet alone, and the
// data-p, data-g and data-state that it reads back) are the script's own.
//
// The C++ uses the constants. In the .css and .js files each name is
// written as its constant's name between @ signs (`getElementById("@TILES_ID@")`);
// the build (embed_page_map.cmake) puts the value in its place, so that the
// page carries the plain name. That step reads the definitions below from
// this file as text (and so does the browser test), each on one line of the form
//     inline constexpr std::string_view NAME = "value";
// with a value of letters, digits, - and _ only, and stops the build at a
// placeholder that names none of them.
//
// A data- attribute is named by its key, one lower-case word, so that
// `data-KEY` in the HTML and `dataset.KEY` in the script are the same.

#include <string_view>

namespace tilesift {

// Element ids.
inline constexpr std::string_view PATH_ID = "path";             // the Map16 file's path in the heading
inline constexpr std::string_view SUMMARY_ID = "summary";       // the search's counts in words
inline constexpr std::string_view TILES_ID = "tiles";           // the tiles' text (page_map_data.h)
inline constexpr std::string_view PAGES_ID = "pages";           // where the script puts the pages
inline constexpr std::string_view GROUPS_ID = "groups";         // the box of the list of groups
inline constexpr std::string_view GROUP_LIST_ID = "grouplist";  // the list of groups itself
inline constexpr std::string_view DETAILS_ID = "details";       // what pointing at a tile shows
inline constexpr std::string_view PICTURES_ID = "pictures";     // the pictures' data (picture_data.h)
inline constexpr std::string_view SWITCH_ID = "showpictures";   // the switch between pictures and squares

// The legend's list.
inline constexpr std::string_view LEGEND_CLASS = "legend";

// Keys of data- attributes: the <body>'s first tile number and tile count,
// the #tiles element's two sets of digits, each legend cell's kind.
inline constexpr std::string_view FIRST_TILE_KEY = "first";
inline constexpr std::string_view TILE_COUNT_KEY = "count";
inline constexpr std::string_view LAST_DIGITS_KEY = "last";
inline constexpr std::string_view MORE_DIGITS_KEY = "more";
inline constexpr std::string_view KIND_KEY = "kind";
// The #pictures element's digits, and its backdrop colour when one was given.
inline constexpr std::string_view DIGITS_KEY = "digits";
inline constexpr std::string_view BACKDROP_KEY = "backdrop";

// The kinds of the legend's cells, each drawn as the pages draw such a tile.
inline constexpr std::string_view PLAIN_KIND = "plain";
inline constexpr std::string_view HEAD_KIND = "head";
inline constexpr std::string_view DUPLICATE_KIND = "duplicate";
inline constexpr std::string_view CHOSEN_KIND = "chosen";
inline constexpr std::string_view ABSENT_KIND = "absent";

}  // namespace tilesift
