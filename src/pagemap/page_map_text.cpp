/*
 * Builds the page map as one HTML text written in page order: the style sheet, heading and legend,
 * then the tiles' data, the pictures' data where dumps are given, and the script last. The data
 * lie in script elements of type text/plain, which a browser keeps as text without running.
 * Whether `options.dumps` is null decides the style, the switch, the data and the script alike,
 * and these have to agree. The stream's state is not checked here; a failed write is left for the
 * caller to find.
 */
#include "pagemap/page_map_text.h"

#include <algorithm>

#include "pagemap/page_map_data.h"
#include "pagemap/page_map_names.h"
#include "pagemap/page_map_script.h"
#include "pagemap/picture_data.h"
#include "search/search_summary.h"

namespace tilesift {

namespace {

// ` id="ID"`, for an element that the style sheet or the script finds.
std::string idAttribute(std::string_view name) {
    return " id=\"" + std::string(name) + "\"";
}

// ` data-KEY="`, the start of a data- attribute that the script reads.
std::string dataOpening(std::string_view key) {
    // The quotation mark stays open: the caller adds the value and the closing mark. Nothing is
    // escaped, so the value must hold no quotation mark itself.
    return " data-" + std::string(key) + "=\"";
}

// `rgb` (0xRRGGBB) as six hexadecimal digits, RRGGBB.
std::string hexColour(std::uint32_t rgb) {
    constexpr std::string_view DIGITS = "0123456789ABCDEF";
    std::string text(6, '0');
    // Fills the text from its last digit backwards, taking the lowest four bits each time:
    // 0x00F81C gives C, 1, 8, F, 0, 0 from the right, so "00F81C" with its leading zeros kept.
    // Bits above the lowest 24 are ignored.
    for (std::size_t i = text.size(); i-- > 0; rgb >>= 4) {
        text[i] = DIGITS[rgb & 0xF];
    }
    return text;
}

// A cell of the legend, which the script draws.
std::string legendCell(std::string_view kind) {
    return "<canvas width=\"8\" height=\"8\"" + dataOpening(KIND_KEY) + std::string(kind) + "\"></canvas>";
}

// What the page says beside the pages, up to the element that the script
// puts them in.
void writeHead(std::ostream& page, std::string_view map16Path, const DuplicateSearch& search,
               std::optional<TileNumber> firstTile, bool pictures) {
    // Escaped once for both places it goes, the title and the heading; character references are
    // decoded in each, so a path with & or < shows as entered.
    const std::string path = escapedHtml(map16Path);
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<title>Page map of " << path << "</title>\n"
         << "<style>\n"
         << pageMapStyle() << (pictures ? pictureStyle() : "") << "</style>\n</head>\n"
         << "<body" << dataOpening(FIRST_TILE_KEY) << firstTile.value_or(0) << "\"" << dataOpening(TILE_COUNT_KEY)
         << search.lists.tileCount << "\">\n"
         << "<header>\n<h1>Page map of <span" << idAttribute(PATH_ID) << ">" << path << "</span></h1>\n"
         << "<p" << idAttribute(SUMMARY_ID) << ">" << summaryLine(search) << "</p>\n<p>";
    // Asks whether a number was given, not whether it is zero: a first tile of 0 gets the first
    // sentence, though data-first is "0" in both cases.
    if (firstTile) {
        // A first tile of 0x200 reads "200" here but stands as "512" in data-first, which was
        // written while the stream was in decimal. std::dec restores that for numbers written
        // later; uppercase stays set but does not alter decimal integers.
        page << "Tile numbers are as in Lunar Magic: the first tile in the file is tile " << std::hex << std::uppercase
             << *firstTile << std::dec << ".";
    } else {
        page << "Tile numbers are relative: the first tile in the file is tile 0, whatever its number in Lunar Magic.";
    }
    page << " Each grid is one page of 0x100 tiles as the Map16 editor shows it: the row and column give the"
            " tile number's last two hexadecimal digits.</p>\n"
         << "<ul class=\"" << LEGEND_CLASS << "\">\n"
         << "<li>" << legendCell(PLAIN_KIND) << " no other tile equals it</li>\n"
         << "<li>" << legendCell(HEAD_KIND)
         << " heads its group: the lowest tile of equal tiles; each group has"
            " a colour of its own</li>\n"
         << "<li>" << legendCell(DUPLICATE_KIND) << " duplicates an earlier tile: it could be freed</li>\n"
         << "<li>" << legendCell(CHOSEN_KIND) << " in the group chosen</li>\n"
         << "<li>" << legendCell(ABSENT_KIND) << " not in the file</li>\n"
         << "</ul>\n";
    if (pictures) {
        page << "<p><label><input type=\"checkbox\"" << idAttribute(SWITCH_ID)
             << " checked> Show each tile as the game draws it</label>, from the video memory and colours given;"
                " otherwise each tile is a square in its group's colour.</p>\n";
    }
    page << "<p>Point at a tile, or reach it with Tab and the arrow keys, to see its group; click it, or"
            " press Enter, to highlight the group on every page.</p>\n</header>\n"
         << "<main>\n<div" << idAttribute(PAGES_ID) << "></div>\n"
         << "<nav" << idAttribute(GROUPS_ID)
         << " aria-label=\"Groups\">\n<h2>Groups: tile number | list of duplicates</h2>\n"
         << "<ol" << idAttribute(GROUP_LIST_ID) << "></ol>\n</nav>\n</main>\n"
         << "<p" << idAttribute(DETAILS_ID) << " role=\"status\" aria-live=\"polite\">"
         << "<noscript>The pages are drawn by the page's script, which is turned off.</noscript></p>\n";
}

}  // namespace

void writePageMapText(std::ostream& page, std::string_view map16Path, const DuplicateSearch& search,
                      const Map16Tiles& tiles, const PageMapOptions& options) {
    const Dumps* dumps = options.dumps;
    writeHead(page, map16Path, search, options.firstTile, dumps != nullptr);
    // The digit sets travel with the data, so the script can take them from the page. They need no
    // escaping, being made of letters, digits, - and _ only.
    page << "<script" << idAttribute(TILES_ID) << " type=\"text/plain\"" << dataOpening(LAST_DIGITS_KEY) << LAST_DIGITS
         << "\"" << dataOpening(MORE_DIGITS_KEY) << MORE_DIGITS << "\">";
    // Text inside a script element is taken raw, without decoding character references, so
    // escaping could not protect it. It holds because the digits include no "<" that could begin a
    // closing tag.
    writeTileData(page, search.lists);
    page << "</script>\n";
    if (dumps != nullptr) {
        page << "<script" << idAttribute(PICTURES_ID) << " type=\"text/plain\"" << dataOpening(DIGITS_KEY)
             << PICTURE_DIGITS << "\"";
        // Black is a backdrop too: the test is whether a colour was given, and 0 is written as
        // "000000".
        if (dumps->backdrop) {
            page << dataOpening(BACKDROP_KEY) << hexColour(*dumps->backdrop) << "\"";
        }
        page << ">";
        writePictureData(page, *dumps, tiles, search.lists);
        page << "</script>\n";
    }
    // A script placed here runs once the elements before it have been parsed, so it can find the
    // tiles' text and the places it fills. Moved above them, it would look for elements that do
    // not exist yet.
    page << "<script>\n" << (dumps != nullptr ? pictureScript() : pageMapScript()) << "</script>\n</body>\n</html>\n";
}

// The larger need suffices, not the sum, because writeTileData frees its distances and its block
// on returning, before the pictures' data are begun.
std::uint64_t pageMapMemory(TileNumber tileCount) {
    // The tiles' text and the pictures' are made one after the other.
    return std::max(tileDataMemory(tileCount), pictureDataMemory(tileCount));
}

std::string escapedHtml(std::string_view text) {
    std::string escaped;
    // Room for the text unescaped; the string grows where a reference is longer than its
    // character, as "a<b" of 3 characters becomes "a&lt;b" of 6.
    escaped.reserve(text.size());
    for (const char c : text) {
        // Going byte by byte is enough for UTF-8, where no byte of a longer character equals one
        // of these five. Both kinds of quotation mark are replaced, so the result fits an
        // attribute quoted either way.
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace tilesift
