/*
 * Prints the banner, asks for a path until a word opens and passes the format check, then takes
 * that one file through companion, size, memory, loading, search and report. The stages depend on
 * each other in that order; a failing stage prints its line and ends the analysis, and the caller
 * gets no status. The open stream travels with its path in an AcceptedFile, so the analysis reads
 * from the stream that the prompt opened.
 */
#include "dialogue/dialogue.h"

#include <fstream>
#include <optional>
#include <string>

#include "common/console.h"
#include "dialogue/read_word.h"
#include "map16/map16.h"
#include "report/report.h"
#include "search/search.h"

namespace tilesift {

namespace {

struct AcceptedFile {
    std::string path;
    std::ifstream file;
};

void printIntroduction(std::ostream& out) {
    consoleLine(out, "tilesift, by Orlam");
    blankLine(out);
    consoleLine(out, " Enter a path to a .bin file (or just drag-'n'-drop one here).");
    consoleLine(out, " (If <filename>G.bin exists, it will also be loaded.)");
    blankLine(out);
}

void printCannotRead(std::ostream& out) {
    consoleLine(out, "  Error: The file cannot be read.");
    consoleLine(out, "  Make sure the file exists, the file path does not contain spaces,");
    consoleLine(out, "  and its length does not exceed 500 characters.");
    blankLine(out);
}

void printWrongFormat(std::ostream& out) {
    consoleLine(out, "  Error: The file is not in the right format.");
    consoleLine(out, "  Make sure to only use proper Map16 .bin files exported by Lunar Magic.");
    blankLine(out);
}

// Prompts until a word names a Map16 file; nullopt when the input ends first.
std::optional<AcceptedFile> promptForMap16File(std::istream& in, std::ostream& out) {
    // Each round takes one word, not one line: entering `my file.bin` tries `my` first, then
    // `file.bin` in the next round, without waiting for more typing.
    while (true) {
        out << " File path: " << std::flush;
        Word word = readWord(in);
        if (word.status == WordStatus::endOfInput) {
            return std::nullopt;
        }
        AcceptedFile accepted{std::move(word.text), {}};
        // A word that was too long leaves `file` unopened, so it ends in the same message as a
        // file that does not open.
        if (word.status == WordStatus::word) {
            accepted.file = openInput(accepted.path);
        }
        if (!accepted.file.is_open()) {
            printCannotRead(out);
        } else if (!isMap16File(accepted.path)) {
            printWrongFormat(out);
        } else {
            return accepted;
        }
    }
}

// The path is still needed next to the open stream: the companion's name and the report both start
// from it.
void analyse(AcceptedFile& accepted, std::ostream& out) {
    std::ifstream& map16File = accepted.file;
    Companion companion = openCompanion(accepted.path, map16File);
    // A missing or invalid companion is no error; the analysis goes on without 'Acts like' values.
    consoleLine(out, companion.valid ? "  'G' file found."
                                     : "  'G' file not found or invalid. 'Acts like' settings will not be read.");

    const std::optional<TileNumber> tileCount = tileCountForSize(fileSize(map16File));
    if (!tileCount) {
        consoleLine(out, "  Error: The file cannot be read.");
        return;
    }
    // `companion.valid` decides here whether the tiles take 'Acts like' values, and loadTiles goes
    // by that same choice when it reads.
    Map16Tiles tiles = allocateTiles(*tileCount, companion.valid);
    if (!tiles.tiles) {
        consoleLine(out, "  Error: Not enough memory to process this file.");
        return;
    }
    consoleLine(out, "  Reading Map16 data...");
    if (!loadTiles(map16File, companion.file, tiles)) {
        consoleLine(out, "  Error: The file cannot be read.");
        return;
    }

    consoleLine(out, "  Searching for duplicates...");
    const std::optional<DuplicateSearch> search = findDuplicates(tiles);
    if (!search) {
        consoleLine(out, "  Error: Not enough memory to process this file.");
        return;
    }
    // With nothing found the run stops here, so writeReport is only called with at least one
    // duplicate.
    if (search->tilesWithDuplicates == 0) {
        consoleLine(out, "  No duplicates were found.");
        return;
    }
    writeReport(out, accepted.path, *search);
}

}  // namespace

void runDialogue(std::istream& in, std::ostream& out) {
    printIntroduction(out);
    std::optional<AcceptedFile> accepted = promptForMap16File(in, out);
    // Empty when the input ended before a usable file was named; the closing lines below are
    // printed all the same.
    if (accepted) {
        analyse(*accepted, out);
    }
    blankLine(out);
    // Leaves the cursor one space into the line, where the prompt of the pause follows; the flush
    // makes the text show before that wait.
    out << ' ' << std::flush;
}

}  // namespace tilesift
