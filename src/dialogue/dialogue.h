#pragma once

#include <istream>
#include <ostream>

namespace tilesift {

// One whole run up to the final pause: the banner, the prompt for a Map16
// file, loading, the search and the report, each with its console lines,
// then the closing blank line and single space. The input files are closed
// when it returns.
void runDialogue(std::istream& in, std::ostream& out);

}  // namespace tilesift
