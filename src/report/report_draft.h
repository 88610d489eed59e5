#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "report/draft_file.h"

namespace tilesift {

// A report being written so that it is either whole or not there: into a
// temporary file beside the report, which replaces the report when it is
// committed, or, where no temporary file can be made there but the report
// itself may be written, into the report in place. A draft that is not
// committed is removed when it goes: its temporary file, or a report
// written in place, which is emptied first so that nothing cut short is
// left where it cannot be removed. The report a temporary file was to
// replace stays as it was.
//
// While a draft is open, SIGINT, SIGTERM, SIGHUP and SIGQUIT remove it the
// same way before the process ends as the signal would end it. On Windows,
// Ctrl-C, Ctrl-Break and closing the console window remove a temporary
// file; a report written in place is left as far as it was written.
//
// One draft is open at a time.
class ReportDraft {
public:
    // Opens a draft of the report at `report`, which names no link. nullopt
    // when `report` names something other than a regular file (a folder, a
    // FIFO, a device) or a report that may not be written, or when no file
    // opens for writing there.
    static std::optional<ReportDraft> open(const std::filesystem::path& report);

    ReportDraft(ReportDraft&& other) noexcept;
    ReportDraft& operator=(ReportDraft&&) = delete;
    ReportDraft(const ReportDraft&) = delete;
    ReportDraft& operator=(const ReportDraft&) = delete;
    ~ReportDraft();

    // Appends `text`, with each "\n" as the platform's line break. After a
    // failed write nothing more is written.
    void write(std::string_view text);

    // Whether a write failed.
    bool failed() const { return failed_; }

    // Puts the finished draft in place: the temporary file replaces the
    // report (with the replaced report's permissions), or the report
    // written in place is cut to length. False when that or an earlier
    // write failed; the draft is then removed.
    bool commit();

private:
    ReportDraft() = default;

    // Removes the draft, as an uncommitted one goes.
    void discard();

    FileHandle file_ = NO_FILE;
    std::filesystem::path report_;               // the file the draft becomes
    std::filesystem::path temporary_;            // empty when the report is written in place
    std::uint64_t written_ = 0;                  // bytes in the file so far
    std::optional<std::uint64_t> replacedSize_;  // the size of a report written over in place
    bool failed_ = false;
    bool open_ = false;  // neither committed nor removed, nor moved from
};

}  // namespace tilesift
