#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tilesift {

// A report being written so that it is either whole or not there: into a
// temporary file beside the report, which replaces the report when it is
// finished, or, where no temporary file can be made there but the report
// itself is writable, into the report in place.
//
// While a draft is open, SIGINT, SIGTERM, SIGHUP and SIGQUIT (on Windows
// Ctrl-C, Ctrl-Break and closing the console window) remove its temporary
// file, or empty and remove a report written in place, before the process
// ends as the signal would end it.
struct ReportDraft {
    std::intptr_t handle = -1;                  // the file written to: a descriptor, or a Windows handle
    std::filesystem::path report;               // the file the draft becomes
    std::filesystem::path temporary;            // empty when the report is written in place
    std::uint64_t written = 0;                  // bytes in the file so far
    std::optional<std::uint64_t> replacedSize;  // the size of a report written over in place
    bool failed = false;                        // a write failed; nothing more is written
};

// The name of a temporary file for `report` that says what it is, such as
// ".page1.txt.tilesift-tmp" beside "page1.txt"; `attempt` numbers the
// names tried after that one was taken.
std::filesystem::path draftName(const std::filesystem::path& report, int attempt);

// How many names openDraft tries for its temporary file.
inline constexpr int DRAFT_NAME_ATTEMPTS = 100;

// Opens a draft of the report at `report`, which names no link. nullopt
// when `report` names something other than a regular file (a folder, a
// FIFO, a device) or a report that may not be written, or when no file
// opens for writing there.
std::optional<ReportDraft> openDraft(const std::filesystem::path& report);

// Appends `text` to the draft, with each "\n" as the platform's line break.
// After a failed write the draft is marked failed and nothing more is
// written.
void writeDraft(ReportDraft& draft, std::string_view text);

// Puts the finished draft in place: the temporary file replaces the report
// (keeping the replaced report's permissions), or the report written in
// place is cut to length. False when that or an earlier write failed; the
// draft is then removed as by discardDraft.
bool finishDraft(ReportDraft& draft);

// Removes the draft: its temporary file, or a report written in place,
// which is emptied first so that nothing cut short is left where it cannot
// be removed. The report a temporary file was to replace stays as it was.
void discardDraft(ReportDraft& draft);

}  // namespace tilesift
