#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "common/file_identity.h"
#include "report/draft_file.h"

namespace tilesift {

class ReportDraft;

// What opening a draft gave: the draft, or none, with `namesInput` set when
// that was because the report's path leads to one of the input files.
struct DraftOpening;

// A report being written so that it is either whole or not there, and the
// report it replaces stays as it was until then.
//
// The draft is a temporary file beside the report, with a name of its own
// that no one can guess (".page1.txt.<random>.tilesift-tmp" beside
// "page1.txt"), marked as being written while it is open; when it is
// committed it replaces the report, with the replaced report's owner,
// permissions and extended attributes where the system allows. Drafts of
// the same report left behind by runs that are gone (killed by SIGKILL, or
// by a power cut) are removed when a draft is opened.
//
// Where no file may be made in the report's folder but the report itself
// may be read and written, the draft is the report, written in place: its
// bytes are kept in memory first and put back when the draft is not
// committed. Only an interruption that cannot be caught (SIGKILL, a power
// cut) can then leave it half written.
//
// A draft that is not committed is removed when it goes, and so it is when
// SIGINT, SIGTERM, SIGHUP or SIGQUIT end the tool (on Windows Ctrl-C,
// Ctrl-Break and closing the console window).
//
// One draft is open at a time.
class ReportDraft {
public:
    // Opens a draft of the report at `report`, after following its links.
    // None when `report` leads to one of the files `inputs`, or to
    // something other than a regular file (a folder, a FIFO, a device), to a
    // report that may not be written, through a link the system would not
    // follow, or when no file opens for writing there.
    static DraftOpening open(const std::filesystem::path& report, std::span<const FileIdentity> inputs);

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

    // Puts the finished draft in place. False when that or an earlier write
    // failed; the draft is then removed.
    bool commit();

private:
    using NativeChar = std::filesystem::path::value_type;

    ReportDraft() = default;

    bool inPlace() const { return temporary_.empty(); }

    // Removes the draft, as an uncommitted one goes; interruptions are held.
    void discard();

    FileHandle file_ = NO_FILE;
    std::filesystem::path report_;               // the file the draft becomes
    std::filesystem::path temporary_;            // empty when the report is written in place
    std::unique_ptr<NativeChar[]> watchedName_;  // what an interruption removes, null-terminated
    std::uint64_t written_ = 0;                  // bytes in the file so far
    // Written in place: the size of the report there, and its bytes, kept
    // to be put back (none for a report that was not there).
    std::uint64_t replacedSize_ = 0;
    std::unique_ptr<char[]> replacedBytes_;
    bool failed_ = false;
    bool open_ = false;  // neither committed nor removed, nor moved from
};

struct DraftOpening {
    std::optional<ReportDraft> draft;
    bool namesInput = false;
};

}  // namespace tilesift
