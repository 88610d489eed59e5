#include "output/output_draft.h"

#include <algorithm>
#include <new>
#include <thread>
#include <utility>

#include "common/allocate.h"
#include "common/random.h"

namespace tilesift {

namespace {

// How many fresh names a draft tries before it gives up: a name is taken
// only by a draft with the same random digits.
constexpr int DRAFT_NAME_ATTEMPTS = 100;

// How often an output is opened again when another file takes its name
// meanwhile (another run putting its draft in place).
constexpr int REOPEN_ATTEMPTS = 10;

// Interruptions wait while one of these is alive.
struct InterruptionsHeld {
    InterruptionsHeld() { holdInterruptions(); }
    ~InterruptionsHeld() { releaseInterruptions(); }
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;
};

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::filesystem::path randomDraftName(const std::filesystem::path& output) {
    return output.parent_path() / draftName(output.filename().native(), systemRandom());
}

// Tries `attempt` until it gives true, pausing as nextPause says while
// `again` says the answer may change; false once `patience` has passed.
template <typename Attempt>
bool waitFor(std::chrono::milliseconds patience, const Attempt& attempt) {
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds pause{0};
    while (!attempt()) {
        const std::optional<std::chrono::milliseconds> next = nextPause(waited, pause, patience);
        if (!next) {
            return false;
        }
        std::this_thread::sleep_for(*next);
        pause = *next;
        waited += *next;
    }
    return true;
}

}  // namespace

DraftOpening OutputDraft::open(const std::filesystem::path& path, std::span<const FileIdentity> inputs) {
    DraftOpening opening;
    ExistingFile existing = openReplaced(path);
    if (existing.identity && std::find(inputs.begin(), inputs.end(), *existing.identity) != inputs.end()) {
        opening.namesInput = true;
        return opening;
    }
    if (existing.opened.error != OpenError::none && existing.opened.error != OpenError::notFound) {
        return opening;
    }
    OutputDraft draft;
    draft.output_ = existing.finalPath.empty() ? path : existing.finalPath;
    draft.replaced_ = std::move(existing.opened.file);
    draft.replacedIdentity_ = existing.identity;
    removeLeftoverDrafts(draft.output_, inputs);
    // Room for any name the draft may have, made before a file is made, so
    // that running out of memory leaves no file behind.
    const std::size_t longest =
        std::max(draft.output_.native().size(), draft.output_.parent_path().native().size() + 1 + MAX_NAME_LENGTH);
    draft.watchedName_ = std::make_unique<NativeChar[]>(longest + 1);

    const OpenError made = draft.makeDraft();
    if (made == OpenError::none) {
        draft.giveAttributes();
    } else if (made == OpenError::refused && draft.replaced_.isOpen()) {
        // No file may be made beside the output: it is written in place.
        if (const std::optional<OutputWriting> ending = draft.keepBytesInPlace(existing.readable)) {
            opening.ending = *ending;
            return opening;
        }
    } else if (made != OpenError::refused || draft.makeNewOutputInPlace() != OpenError::none) {
        return opening;
    }
    opening.draft.emplace(std::move(draft));
    return opening;
}

// The output as it is now. While another program holds it (Windows), it is
// waited for; when another file takes its name as it is opened, that one
// is opened.
ExistingFile OutputDraft::openReplaced(const std::filesystem::path& path) {
    ExistingFile existing;
    for (int attempt = 0; attempt < REOPEN_ATTEMPTS; ++attempt) {
        waitFor(HELD_PATIENCE, [&] {
            existing = openExisting(path);
            return existing.opened.error != OpenError::held;
        });
        if (existing.opened.error != OpenError::moved) {
            break;
        }
    }
    return existing;
}

// Only drafts of `output` whose runs are gone: see isLeftoverDraft.
void OutputDraft::removeLeftoverDrafts(const std::filesystem::path& output, std::span<const FileIdentity> inputs) {
    const std::filesystem::path folder = folderOf(output);
    const NativeName fileName = output.filename().native();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const NativeName name = entry->path().filename().native();
        if (!isDraftNameOf(name, fileName)) {
            continue;
        }
        const std::optional<LeftoverCandidate> candidate = examineLeftover(folder, name);
        if (candidate && isLeftoverDraft(candidate->facts, inputs)) {
            removeLeftover(*candidate, folder, name);
        }
    }
}

// A draft without a name where the file system has them, else a named one;
// locked at once, before anyone could take its lock.
OpenError OutputDraft::makeDraft() {
    Opened draft = createUnnamedDraft(folderOf(output_));
    if (draft.error == OpenError::none) {
        draft_ = std::move(draft.file);
        enterStage(DraftStage::unnamed);
        return tryLock(draft_) ? OpenError::none : OpenError::other;
    }
    if (draft.error != OpenError::unsupported) {
        return draft.error;
    }
    const InterruptionsHeld held;
    for (int attempt = 0; attempt < DRAFT_NAME_ATTEMPTS && draft.error != OpenError::none; ++attempt) {
        draftName_ = randomDraftName(output_);
        draft = createNamedDraft(draftName_);
        if (draft.error != OpenError::exists && draft.error != OpenError::none) {
            return draft.error;
        }
    }
    if (draft.error != OpenError::none) {
        return draft.error;
    }
    draft_ = std::move(draft.file);
    enterStage(DraftStage::named);
    return tryLock(draft_) ? OpenError::none : OpenError::other;
}

void OutputDraft::giveAttributes() {
    if (replaced_.isOpen()) {
        copyAttributes(replaced_, draft_);
    } else {
        giveNewFileMode(draft_);
    }
}

// The output written in place, once it is this run's turn: its bytes kept
// first, in one copy, where the memory left holds them. Interruptions are
// not held meanwhile: nothing has changed yet. No draft (the ending) where
// they cannot be kept.
std::optional<OutputWriting> OutputDraft::keepBytesInPlace(bool readable) {
    if (!readable) {
        return OutputWriting::notCreated;
    }
    if (!takeTurnOnOutput()) {
        return OutputWriting::notWritten;
    }
    const std::optional<std::uint64_t> size = sizeOf(replaced_);
    if (!size) {
        return OutputWriting::notCreated;
    }
    if (!keptBytesFit(*size, memoryLeft())) {
        throw std::bad_alloc();
    }
    keptBytes_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(*size));
    if (!readStart(replaced_, keptBytes_.get(), *size)) {
        return OutputWriting::notCreated;
    }
    keptSize_ = *size;
    inPlace_ = true;
    const InterruptionsHeld held;
    draft_ = std::move(replaced_);
    enterStage(DraftStage::keptInPlace);
    return std::nullopt;
}

// Nor may a draft be made beside an output that is not there yet, but the
// output itself may be made.
OpenError OutputDraft::makeNewOutputInPlace() {
    const InterruptionsHeld held;
    Opened output = createReport(output_);
    if (output.error != OpenError::none) {
        return output.error;
    }
    draft_ = std::move(output.file);
    inPlace_ = true;
    draftName_ = output_;
    enterStage(DraftStage::named);
    return OpenError::none;
}

OutputDraft::~OutputDraft() {
    if (draft_.isOpen()) {
        const InterruptionsHeld held;
        discard();
    }
}

void OutputDraft::write(std::string_view text) {
    if (failed_) {
        return;
    }
    std::optional<std::uint64_t> count;
    if (stage_ == DraftStage::keptInPlace) {
        // An interruption puts the output's bytes back: not while a write
        // is half done.
        const InterruptionsHeld held;
        count = writeText(draft_, text);
    } else {
        count = writeText(draft_, text);
    }
    if (!count) {
        failed_ = true;
        return;
    }
    written_ += *count;
}

bool OutputDraft::commit() {
    if (!failed_ && !checkWritten(draft_)) {
        failed_ = true;
    }
    if (!failed_ && !inPlace_ && !giveDraftName()) {
        failed_ = true;
    }
    // The draft is named and watched now: waiting for the turn, an
    // interruption removes it.
    if (!failed_ && !inPlace_ && !takeTurnOnOutput()) {
        failed_ = true;
    }
    const InterruptionsHeld held;
    if (!failed_ && inPlace_ && written_ < keptSize_ && !cutTo(draft_, written_)) {
        failed_ = true;
    }
    if (!failed_ && !inPlace_ && !putInPlace()) {
        failed_ = true;
    }
    if (failed_) {
        discard();
        return false;
    }
    enterStage(DraftStage::none);
    draft_.close();
    replaced_.close();
    return true;
}

// The draft without a name gets one no one can guess, with interruptions
// held, and is watched under it; where it cannot get one, a named draft
// takes over its bytes.
bool OutputDraft::giveDraftName() {
    if (stage_ != DraftStage::unnamed) {
        return true;
    }
    const InterruptionsHeld held;
    for (int attempt = 0; attempt < DRAFT_NAME_ATTEMPTS; ++attempt) {
        draftName_ = randomDraftName(output_);
        const Naming naming = nameDraft(draft_, draftName_);
        if (naming == Naming::named) {
            enterStage(DraftStage::named);
            return true;
        }
        if (naming == Naming::failed) {
            return nameByCopying();
        }
    }
    return false;
}

// A named draft, made as where the file system has no files without a name,
// given the unnamed draft's attributes and bytes. Interruptions are held.
bool OutputDraft::nameByCopying() {
    Opened named;
    for (int attempt = 0; attempt < DRAFT_NAME_ATTEMPTS; ++attempt) {
        draftName_ = randomDraftName(output_);
        named = createNamedDraft(draftName_);
        if (named.error != OpenError::exists) {
            break;
        }
    }
    if (named.error != OpenError::none) {
        return false;
    }
    File unnamed = std::exchange(draft_, std::move(named.file));
    enterStage(DraftStage::named);
    if (!tryLock(draft_)) {
        return false;
    }
    giveAttributes();
    return copyContents(unnamed, draft_, written_) && checkWritten(draft_);
}

// Waits for the output's lock, which a run writing it in place holds until
// it is done: on the file that the output's name leads to when the lock is
// taken. Nothing to wait for where there was no output. Interruptions are
// not held meanwhile.
bool OutputDraft::takeTurnOnOutput() {
    for (int attempt = 0; attempt < REOPEN_ATTEMPTS && replaced_.isOpen(); ++attempt) {
        if (!waitFor(TURN_PATIENCE, [&] { return tryTakeTurn(replaced_); })) {
            return false;
        }
        const std::optional<FileIdentity> now = identityAt(output_);
        if (!now || now == replacedIdentity_) {
            return true;
        }
        // Another run put its output in place meanwhile: that one's turn.
        ExistingFile existing = openReplaced(output_);
        replaced_ = std::move(existing.opened.file);
        replacedIdentity_ = existing.identity;
    }
    return !replaced_.isOpen();
}

// The draft in the output's place, waiting while another program holds the
// output (Windows). Interruptions are held.
bool OutputDraft::putInPlace() {
    if (!unmarkDraft(draft_)) {
        return false;
    }
    Replacing replacing = Replacing::failed;
    waitFor(HELD_PATIENCE, [&] {
        replacing = replaceWithDraft(draft_, draftName_, replaced_, output_);
        return replacing != Replacing::held;
    });
    return replacing == Replacing::replaced;
}

void OutputDraft::enterStage(DraftStage stage) {
    stage_ = stage;
    InterruptionCleanup cleanup;
    cleanup.undo = undoOnInterruption(stage);
    if (cleanup.undo == Undo::nothing) {
        stopWatchingInterruptions();
        return;
    }
    if (cleanup.undo == Undo::removeName) {
        const std::size_t length = draftName_.native().copy(watchedName_.get(), draftName_.native().size());
        watchedName_[length] = {};
        cleanup.name = watchedName_.get();
    }
    cleanup.file = &draft_;
    cleanup.bytes = keptBytes_.get();
    cleanup.size = static_cast<std::size_t>(keptSize_);
    watchInterruptions(cleanup);
}

void OutputDraft::discard() {
    if (stage_ == DraftStage::keptInPlace) {
        const std::string_view bytes(keptBytes_.get(), static_cast<std::size_t>(keptSize_));
        if (writeAtStart(draft_, bytes)) {
            cutTo(draft_, keptSize_);
        }
        draft_.close();
    } else {
        if (inPlace_) {
            cutTo(draft_, 0);  // nothing cut short left where it cannot be removed
        }
        draft_.close();
        if (stage_ == DraftStage::named) {
            removeName(draftName_);
        }
    }
    replaced_.close();
    enterStage(DraftStage::none);
}

}  // namespace tilesift
