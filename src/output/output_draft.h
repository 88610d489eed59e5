#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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
// ends. Once whole, it is linked straight to the output's name where there
// was no output; else it is given a name no one can guess
// (".page1.txt.<random>.tilesift-tmp" beside "page1.txt") and its name and
// the output's are exchanged at once. Where the file system has no files
// without a name, the draft has that name from the start, readable by its
// owner alone. On Windows the draft is named from the start, shared with no
// one and marked to be removed when its handle closes, which the system
// does for a process that is ended; the mark is taken back just before each
// try to put the draft in the output's place, and put on again while the
// output is held. The draft takes the owner, permissions and extended
// attributes (on Windows the access control list and attributes) of the
// file it replaces, where the system allows, before a byte is written. Each
// draft is locked as long as its run writes it. Putting a whole draft in
// place waits for no other run and no reader.
//
// A draft left behind all the same (by a kill in the moment between naming
// a draft and putting it in place, on Windows also between making it and
// marking it, or by a power cut) is removed by a later
// run on the same output, only once it is provably one: see
// isLeftoverDraft. Each run judges at most LEFTOVERS_JUDGED of them.
//
// Where no file may be made in the output's folder but the output itself
// may be read and written, or where the folder only grows (names may be
// added, none removed), the output is written in place: the old bytes that
// each block overwrites are kept in memory just before it is written, and
// put back when the output is not committed. Runs writing one output in
// place take turns (its lock). A run that finds, after its writing, that
// the output's name no longer leads to the file it wrote (a whole report
// put in its place meanwhile) does not commit.
//
// Every file the draft is to take the place of, or to be written over, is
// judged when it is opened: no input file, no link the system would not
// follow, a regular file. It is never opened by name again after a wait.
//
// A draft that is not committed is removed (or the bytes put back) when it
// goes, and so it is when SIGINT, SIGTERM, SIGHUP or SIGQUIT end the tool
// (on Windows Ctrl-C, Ctrl-Break and closing the console window).
//
// One draft is open at a time.
class OutputDraft {
public:
    // Opens a draft of the output at `path`, after following its links: see
    // DraftOpening. Throws std::bad_alloc where the memory for its names
    // runs out.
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

    // Whether a write failed because the old bytes it would overwrite in
    // place do not fit in the memory left.
    bool outOfMemory() const { return outOfMemory_; }

    // Puts the finished draft in place. False when that or an earlier write
    // failed; the draft is then removed, or the old bytes put back.
    bool commit();

private:
    using NativeChar = std::filesystem::path::value_type;

    OutputDraft() = default;

    // The steps of open and commit, in their order.
    static ExistingFile openReplaced(const std::filesystem::path& path, Wait& held);
    static void removeLeftoverDrafts(const std::filesystem::path& output, std::span<const FileIdentity> inputs);
    OpenError take(Route route);
    OpenError makeUnnamedDraft();
    OpenError makeNamedDraft();
    Opened createDraftOfFreshName();
    OpenError takeDraft(File draft, DraftStage stage);
    OpenError writeInPlace();
    OpenError makeNewOutputInPlace();
    void giveAttributes();
    bool keepOverwrittenBytes(std::uint64_t size);
    bool commitInPlace();
    bool linkToNewOutput();
    bool giveDraftName();
    bool nameByCopying();
    bool putInPlace();

    // Whether the output's name leads to the file that the draft writes in
    // place (or replaces).
    bool nameLeadsTo(const std::optional<FileIdentity>& identity) const;

    // Interruptions undo what the draft's stage says; set while they are held.
    void enterStage(DraftStage stage);
    // Removes the draft, or puts the output's bytes back: as an uncommitted
    // draft goes. Interruptions are held.
    void discard();

    File draft_;     // the file written: the draft, or the output itself in place
    File replaced_;  // the output that the draft replaces, open, while there is one
    std::optional<FileIdentity> replacedIdentity_;
    std::vector<FileIdentity> inputs_;  // judged against whatever the output's name leads to
    std::filesystem::path output_;      // where the draft goes, after links
    std::filesystem::path draftName_;   // the draft's name, once it has one
    DraftStage stage_ = DraftStage::none;
    Route route_ = Route::none;
    std::uint32_t attributesInPlace_ = 0;  // what the draft takes once in place (copyAttributes)
    bool readable_ = false;                // the output replaced may be read, so its bytes can be kept
    bool folderOnlyGrows_ = false;
    Wait held_ = waitOf(HELD_PATIENCE);          // for a file another program holds, on this output
    std::unique_ptr<NativeChar[]> watchedName_;  // what an interruption removes, null-terminated
    std::uint64_t written_ = 0;                  // bytes in the file so far
    // Written in place: the output's size before, and the old bytes that the
    // writing overwrote so far (the first keptSize_ of them), kept to be put
    // back.
    std::uint64_t oldSize_ = 0;
    std::uint64_t keptSize_ = 0;
    std::uint64_t keptRoom_ = 0;
    std::unique_ptr<char[]> keptBytes_;
    bool failed_ = false;
    bool outOfMemory_ = false;
};

struct DraftOpening {
    std::optional<OutputDraft> draft;
    bool namesInput = false;                           // no draft, because the path leads to one of the input files
    OutputWriting ending = OutputWriting::notCreated;  // why there is no draft otherwise
};

}  // namespace tilesift
