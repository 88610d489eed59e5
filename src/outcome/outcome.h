#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

#include "outcome/output_writing.h"

namespace tilesift {

// How the analysis of one file ended before anything was written. The
// dialogue turns each into its console text; the first two send the user
// back to the prompt.
enum class Ending {
    cannotRead,       // the file does not open, or is a folder
    wrongFormat,      // not a Map16 file: its size is not a whole number of tiles
    readCutShort,     // a file delivered fewer bytes than its size promised
    notEnoughMemory,  // memory ran out: for the tiles, the search or the report
    noDuplicates,     // searched; no tile equals an earlier one
};

// The files an analysis writes, in the order it writes them: each only
// once the one before it is in place.
enum class Output {
    report,
    pageMap,  // when asked for
};

// How writing one output file ended.
struct OutputResult {
    Output output;
    OutputWriting writing;

    friend bool operator==(const OutputResult&, const OutputResult&) = default;
};

// How the analysis of one file ended: before its outputs, or with the last
// output it wrote or failed to write.
using Outcome = std::variant<Ending, OutputResult>;

// What a step of the analysis gives: the value it makes, with which the
// analysis goes on, or the outcome that ends the analysis there.
//
//     Expected<Map16Tiles> tiles = allocateTiles(count, actsLikeLoaded);
//     if (!tiles) {
//         return tiles.ending();
//     }
//     use(*tiles);
template <typename T>
class Expected {
public:
    // Implicit, so that a step returns its value or its ending as it is.
    Expected(T value) : value_(std::move(value)) {}
    Expected(Outcome ending) : ending_(ending) {}
    Expected(Ending ending) : ending_(ending) {}
    Expected(OutputResult ending) : ending_(ending) {}

    // Whether the step made its value, so that the analysis goes on.
    explicit operator bool() const { return value_.has_value(); }

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // How the analysis ends; asking a step that made its value is a fault
    // of the caller's.
    Outcome ending() const {
        assert(!value_ && "ending() of a step that made its value");
        return ending_;
    }

private:
    std::optional<T> value_;
    Outcome ending_;
};

// The value of a step that makes nothing but its going on.
struct Done {};
inline constexpr Done DONE{};

// The step that writes `output`: the analysis goes on once it is written,
// and ends with how its writing ended otherwise.
inline Expected<Done> outputStep(Output output, OutputWriting writing) {
    if (writing == OutputWriting::written) {
        return DONE;
    }
    return OutputResult{output, writing};
}

}  // namespace tilesift
