#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "analysis/analysis.h"
#include "prompt/read_word.h"

namespace tilesift {

// One whole run up to the final pause: the banner, the prompt until a word
// names a Map16 file, that file's analysis with `options` and the console
// lines of its stages and outcome, then the closing blank line and single
// space. The run's console texts are all here; only the pause prints its
// own. Words may be quoted with `quotes`.
void runDialogue(std::istream& in, std::ostream& out, Quotes quotes, const AnalysisOptions& options = {});

// A run on the paths given on the command line: the banner, then each path
// shown as if typed at the prompt, followed by its analysis with
// `options`, then the same closing. True when every file ended in a report
// (and the page map asked for) or in no duplicates.
bool analysePaths(std::span<const std::string> paths, std::ostream& out, const AnalysisOptions& options = {});

// The analysis of the Map16 file at the entered path `map16Path` with its
// console lines: each stage's as it begins, then the outcome's (for a
// refused file, the error with its hints and a blank line).
Outcome analyseWithConsoleLines(std::string_view map16Path, std::ostream& out, const AnalysisParts& parts = {},
                                const AnalysisOptions& options = {});

}  // namespace tilesift
