#include "path_check.h"

#include <array>
#include <optional>
#include <string>

#include "fail.h"
#include "paths/paths.h"
#include "text.h"

namespace tilesift::fuzz {

namespace {

// The word up to a character boundary, then the suffix: the last `count`
// characters dropped, or the whole word when it has no more.
void checkReplaceTail(std::string_view word, std::size_t count, std::string_view suffix) {
    const std::string result = replaceTail(word, count, suffix);
    const auto what = [&] {
        return "replaceTail(" + shown(word) + ", " + std::to_string(count) + ", " + shown(suffix) +
               ") = " + shown(result) + ": ";
    };
    if (!result.ends_with(suffix)) {
        fail(what() + "does not end in the suffix");
    }
    const std::string_view kept = std::string_view(result).substr(0, result.size() - suffix.size());
    if (!word.starts_with(kept)) {
        fail(what() + "does not begin with the start of the word");
    }
    const std::string_view dropped = word.substr(kept.size());
    if (charactersIn(word) <= count) {
        if (!kept.empty()) {
            fail(what() + "keeps part of a word of " + std::to_string(charactersIn(word)) + " characters");
        }
    } else if (charactersIn(dropped) != count || (dropped[0] & 0xC0) == 0x80) {
        fail(what() + "drops " + shown(dropped) + ", not " + std::to_string(count) + " whole characters");
    }
}

// The characters of the word's own file name: after its last "/".
std::size_t fileNameCharacters(std::string_view word) {
    const std::size_t slash = word.rfind('/');
    return charactersIn(slash == std::string_view::npos ? word : word.substr(slash + 1));
}

void checkCompanionPath(std::string_view word) {
    const std::optional<std::string> path = companionPath(word);
    if (fileNameCharacters(word) < 4 ? path.has_value() : path != replaceTail(word, 4, "G.bin")) {
        fail("companionPath(" + shown(word) + ") = " + (path ? shown(*path) : "nullopt"));
    }
}

// The derived name, or the word followed by ".txt" when its file name is
// too short; then the word followed by ".txt".
void checkReportPaths(std::string_view word) {
    const std::string appended = std::string(word) + ".txt";
    const std::string derived = fileNameCharacters(word) < 3 ? appended : replaceTail(word, 3, "txt");
    const std::array<std::string, 2> paths = reportPaths(word);
    if (paths[0] != derived || paths[1] != appended) {
        fail("reportPaths(" + shown(word) + ") = " + shown(paths[0]) + ", " + shown(paths[1]) + "; expected " +
             shown(derived) + ", " + shown(appended));
    }
}

}  // namespace

void checkDerivedPaths(std::string_view word) {
    checkReplaceTail(word, 3, "txt");
    checkReplaceTail(word, 4, "G.bin");
    checkCompanionPath(word);
    checkReportPaths(word);
}

}  // namespace tilesift::fuzz
