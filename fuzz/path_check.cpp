#include "path_check.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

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

void checkCompanionPath(std::string_view word) {
    const std::optional<std::string> path = companionPath(word);
    if (charactersIn(word) < 4 ? path.has_value() : path != replaceTail(word, 4, "G.bin")) {
        fail("companionPath(" + shown(word) + ") = " + (path ? shown(*path) : "nullopt"));
    }
}

// reportPath looks only at which files exist (it creates none): the
// derived name unless that names an existing file, else the word followed
// by ".txt" unless that too names an existing file, else none.
void checkReportPath(std::string_view word) {
    const std::string derived = charactersIn(word) < 3 ? std::string(word) + ".txt" : replaceTail(word, 3, "txt");
    const std::string appended = std::string(word) + ".txt";
    const std::optional<std::string> path = reportPath(word);
    std::error_code error;
    const bool derivedExists = std::filesystem::exists(filePath(derived), error);
    const bool appendedExists = std::filesystem::exists(filePath(appended), error);
    const bool allowed = path == derived || (derivedExists && (path == appended || (!path && appendedExists)));
    if (!allowed) {
        fail("reportPath(" + shown(word) + ") = " + (path ? shown(*path) : "none") + ", derived " + shown(derived) +
             (derivedExists ? " (exists)" : " (does not exist)"));
    }
}

}  // namespace

void checkDerivedPaths(std::string_view word) {
    checkReplaceTail(word, 3, "txt");
    checkReplaceTail(word, 4, "G.bin");
    checkCompanionPath(word);
    checkReportPath(word);
}

}  // namespace tilesift::fuzz
