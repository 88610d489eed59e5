#pragma once

#include <optional>
#include <utility>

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
    // After the report was written, when a page map was asked for:
    pageMapWritten,     // the page map is in place, whole
    pageMapNotCreated,  // no page map could be opened for writing
    pageMapNotWritten,  // writing it failed, or memory ran out; none was left behind
};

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

    // Whether the step made its value, so that the analysis goes on.
    explicit operator bool() const { return value_.has_value(); }

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // How the analysis ends; only when the step made no value.
    Outcome ending() const { return ending_; }

private:
    std::optional<T> value_;
    Outcome ending_{};
};

// The value of a step that makes nothing but its going on.
struct Done {};
inline constexpr Done DONE{};

}  // namespace tilesift
