/*
 * Turns the results and stages of an analysis into short texts that match the enumerator names.
 * The nameOf overloads map single enumerators, toString joins or picks among them, and the PrintTo
 * overloads stream the same texts, so a GoogleTest message and a string built by a caller read
 * alike.
 */
#include "support/outcome_names.h"

#include <string_view>
#include <variant>

namespace tilesift {

namespace {

std::string_view nameOf(Ending ending) {
    switch (ending) {
        case Ending::cannotRead:
            return "cannotRead";
        case Ending::wrongFormat:
            return "wrongFormat";
        case Ending::readCutShort:
            return "readCutShort";
        case Ending::notEnoughMemory:
            return "notEnoughMemory";
        case Ending::noDuplicates:
            return "noDuplicates";
    }
    // Reached only by a value that is none of the enumerators above, which then still prints as
    // something readable.
    return "(no Ending)";
}

std::string_view nameOf(Output output) {
    switch (output) {
        case Output::report:
            return "report";
        case Output::pageMap:
            return "pageMap";
    }
    return "(no Output)";
}

std::string_view nameOf(OutputWriting writing) {
    switch (writing) {
        case OutputWriting::written:
            return "written";
        case OutputWriting::notCreated:
            return "notCreated";
        case OutputWriting::notWritten:
            return "notWritten";
    }
    return "(no OutputWriting)";
}

// Output first, then how its writing went, with one space between: "pageMap notWritten".
std::string toString(const OutputResult& result) {
    return std::string(nameOf(result.output)) + " " + std::string(nameOf(result.writing));
}

}  // namespace

// An outcome holds either an output's result or an ending. get_if gives null when it is not the
// former, and the latter is then read.
std::string toString(const Outcome& outcome) {
    if (const OutputResult* result = std::get_if<OutputResult>(&outcome)) {
        // Picks the overload for OutputResult above, an exact match; without it the result would
        // convert back to an Outcome and this function would call itself without end.
        return toString(*result);
    }
    return std::string(nameOf(std::get<Ending>(outcome)));
}

std::string toString(Stage stage) {
    switch (stage) {
        case Stage::companionFound:
            return "companionFound";
        case Stage::companionNotFound:
            return "companionNotFound";
        case Stage::readingTiles:
            return "readingTiles";
        case Stage::searching:
            return "searching";
        case Stage::writingReport:
            return "writingReport";
        case Stage::writingPageMap:
            return "writingPageMap";
    }
    return "(no Stage)";
}

void PrintTo(Ending ending, std::ostream* os) {
    *os << nameOf(ending);
}

void PrintTo(const OutputResult& result, std::ostream* os) {
    *os << toString(result);
}

void PrintTo(Stage stage, std::ostream* os) {
    *os << toString(stage);
}

}  // namespace tilesift
