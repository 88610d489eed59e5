#pragma once

namespace tilesift {

// How writing an output file (the report, the page map) ended.
enum class OutputWriting {
    written,     // in place, whole
    notCreated,  // nothing can be written there: it is not a regular file, it may not be written, or it cannot be
                 // told whether it is an input file; or every path leads to an input file
    notWritten,  // writing failed, memory ran out, or another run kept writing the file in place too long;
                 // nothing was left behind, and what was there stays as it was
};

}  // namespace tilesift
