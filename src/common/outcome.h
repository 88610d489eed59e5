#pragma once

namespace tilesift {

// How the analysis of one file ended. The dialogue turns each into its
// console text; the first two send the user back to the prompt.
enum class Outcome {
    cannotRead,        // the file does not open, or is a folder
    wrongFormat,       // not a Map16 file: its size is not a whole number of tiles
    readCutShort,      // a file delivered fewer bytes than its size promised
    notEnoughMemory,   // memory ran out: for the tiles, the search or the report
    noDuplicates,      // searched; no tile equals an earlier one
    reportWritten,     // the report is in place, whole
    reportNotCreated,  // no report could be opened for writing
    reportNotWritten,  // writing the report failed; none was left behind
};

}  // namespace tilesift
