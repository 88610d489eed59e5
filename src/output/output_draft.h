#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "common/file.h"
#include "common/file_identity.h"
#include "output/draft_file.h"
#include "output/draft_rules.h"
#include "output/output_file.h"

namespace tilesift {

struct DraftOpening;

// An output file (a report, a page map) being written so that it is either
// whole or not there, and the file it replaces stays as it was until then.
//
// On Linux the draft is a file without a name in the output's folder,
// which no one else can open and which goes with the process however it
// ends; once whole it is given a name no one can guess
// (".page1.txt.<random>.tilesift-tmp" beside "page1.txt") and put in the
// output's place at once. Where the file system has no files without a
// name, the draft has that name from the start, readable by its owner
// alone. On Windows the draft is named from the start, shared with no one
// and marked to be removed when its handle closes, which the system does
// for a process that is ended; the mark is taken back just before the
// draft takes the output's place. The draft takes the owner, permissions
// and extended attributes (on Windows the access control list and
// attributes) of the file it replaces, where the system allows, before a
// byte is written. Each draft is locked as long as its run writes it.
//
// A draft left behind all the same (by a kill in the moment between naming
// a draft and putting it in place, or by a power cut) is removed by the next
// run on the same output, only once it is provably one: see
// isLeftoverDraft.
//
// Where no file may be made in the output's folder but the output itself
// may be read and written, the draft is the output, written in place: its
// bytes are kept in memory first and put back when the draft is not
// committed. Runs writing one output in place take turns (its lock), and a
// run that puts its draft in place waits for its turn too, so that bytes
// are never put back over another run's finished output.
//
// A draft that is not committed is removed (or the bytes put back) when it
// goes, and so it is when SIGINT, SIGTERM, SIGHUP or SIGQUIT end the tool
// (on Windows Ctrl-C, Ctrl-Break and closing the console window).
//
// One draft is open at a time.
class OutputDraft {
public:
    // Opens a draft of the output at `path`, after following its links: see
    // DraftOpening. Throws std::bad_alloc where the output is to be written
    // in place and its bytes do not fit in the memory left.
    static DraftOpening open(const std::filesystem::path& path, std::span<const FileIdentity> inputs);

    OutputDraft(OutputDraft&&) noexcept = default;
    OutputDraft& operator=(OutputDraft&&) = delete;
    OutputDraft(const OutputDraft&) = delete;
    OutputDraft& operator=(const OutputDraft&) = delete;
    ~OutputDraft();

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

    OutputDraft() = default;

    // The steps of open and commit, in their order.
    static ExistingFile openReplaced(const std::filesystem::path& path);
    static void removeLeftoverDrafts(const std::filesystem::path& output, std::span<const FileIdentity> inputs);
    OpenError makeDraft();
    void giveAttributes();
    std::optional<OutputWriting> keepBytesInPlace(bool readable);
    OpenError makeNewOutputInPlace();
    bool giveDraftName();
    bool nameByCopying();
    bool takeTurnOnOutput();
    bool putInPlace();

    // Interruptions undo what the draft's stage says; set while they are held.
    void enterStage(DraftStage stage);
    // Removes the draft, or puts the output's bytes back: as an uncommitted
    // draft goes. Interruptions are held.
    void discard();

    File draft_;     // the file written: the draft, or the output itself in place
    File replaced_;  // the output that the draft replaces, open, while there is one
    std::optional<FileIdentity> replacedIdentity_;
    std::filesystem::path output_;     // where the draft goes, after links
    std::filesystem::path draftName_;  // the draft's name, once it has one
    DraftStage stage_ = DraftStage::none;
    bool inPlace_ = false;
    std::unique_ptr<NativeChar[]> watchedName_;  // what an interruption removes, null-terminated
    std::uint64_t written_ = 0;                  // bytes in the file so far
    // Written in place: the size of the output there, and its bytes, kept
    // to be put back (none for an output that was not there).
    std::uint64_t keptSize_ = 0;
    std::unique_ptr<char[]> keptBytes_;
    bool failed_ = false;
};

struct DraftOpening {
    std::optional<OutputDraft> draft;
    bool namesInput = false;                           // no draft, because the path leads to one of the input files
    OutputWriting ending = OutputWriting::notCreated;  // why there is no draft otherwise
};

}  // namespace tilesift
