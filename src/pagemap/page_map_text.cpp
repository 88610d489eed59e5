#include "pagemap/page_map_text.h"

#include "pagemap/page_map_data.h"
#include "pagemap/page_map_script.h"
#include "search/search_summary.h"

namespace tilesift {

namespace {

// A cell of the legend, which the script draws.
std::string legendCell(std::string_view kind) {
    return "<canvas width=\"8\" height=\"8\" data-kind=\"" + std::string(kind) + "\"></canvas>";
}

// What the page says beside the pages, up to the element that the script
// puts them in.
void writeHead(std::ostream& page, std::string_view map16Path, const DuplicateSearch& search,
               std::optional<TileNumber> firstTile) {
    const std::string path = escapedHtml(map16Path);
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<title>Page map of " << path << "</title>\n"
         << "<style>" << pageMapStyle() << "</style>\n</head>\n"
         << "<body data-first=\"" << firstTile.value_or(0) << "\" data-count=\"" << search.lists.tileCount << "\">\n"
         << "<header>\n<h1>Page map of <span id=\"path\">" << path << "</span></h1>\n"
         << "<p id=\"summary\">" << summaryLine(search) << "</p>\n<p>";
    if (firstTile) {
        page << "Tile numbers are as in Lunar Magic: the first tile in the file is tile " << std::hex << std::uppercase
             << *firstTile << std::dec << ".";
    } else {
        page << "Tile numbers are relative: the first tile in the file is tile 0, whatever its number in Lunar Magic.";
    }
    page << " Each grid is one page of 0x100 tiles as the Map16 editor shows it: the row and column give the"
            " tile number's last two hexadecimal digits.</p>\n"
         << "<ul class=\"legend\">\n"
         << "<li>" << legendCell("plain") << " no other tile equals it</li>\n"
         << "<li>" << legendCell("head")
         << " heads its group: the lowest tile of equal tiles; each group has"
            " a colour of its own</li>\n"
         << "<li>" << legendCell("duplicate") << " duplicates an earlier tile: it could be freed</li>\n"
         << "<li>" << legendCell("chosen") << " in the group chosen</li>\n"
         << "<li>" << legendCell("absent") << " not in the file</li>\n"
         << "</ul>\n<p>Point at a tile, or reach it with Tab and the arrow keys, to see its group; click it, or"
            " press Enter, to highlight the group on every page.</p>\n</header>\n"
         << "<main>\n<div id=\"pages\"></div>\n"
         << "<nav id=\"groups\" aria-label=\"Groups\">\n<h2>Groups: tile number | list of duplicates</h2>\n"
         << "<ol id=\"grouplist\"></ol>\n</nav>\n</main>\n"
         << "<p id=\"details\" role=\"status\" aria-live=\"polite\">"
         << "<noscript>The pages are drawn by the page's script, which is turned off.</noscript></p>\n";
}

}  // namespace

void writePageMapText(std::ostream& page, std::string_view map16Path, const DuplicateSearch& search,
                      std::optional<TileNumber> firstTile) {
    writeHead(page, map16Path, search, firstTile);
    page << "<script id=\"tiles\" type=\"text/plain\" data-last=\"" << LAST_DIGITS << "\" data-more=\"" << MORE_DIGITS
         << "\">";
    writeTileData(page, search.lists);
    page << "</script>\n<script>" << pageMapScript() << "</script>\n</body>\n</html>\n";
}

std::uint64_t pageMapMemory(TileNumber tileCount) {
    return tileDataMemory(tileCount);
}

std::string escapedHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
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
