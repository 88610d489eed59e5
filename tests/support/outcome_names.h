#pragma once

// Names of how an analysis went, for the messages of tests and fuzzers.

#include <ostream>
#include <string>

#include "analysis/analysis.h"

namespace tilesift {

// "cannotRead", "report notCreated", ...
std::string toString(const Outcome& outcome);
std::string toString(Stage stage);

// For GoogleTest's messages (found by argument-dependent lookup).
void PrintTo(Ending ending, std::ostream* os);
void PrintTo(const OutputResult& result, std::ostream* os);
void PrintTo(Stage stage, std::ostream* os);

}  // namespace tilesift
