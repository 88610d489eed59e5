#include "output/output_draft.h"

#include <algorithm>
#include <new>
#include <thread>
#include <utility>

#include "common/allocate.h"
#include "common/line_breaks.h"
#include "common/random.h"
#include "output/draft_interruptions.h"

namespace tilesift {

namespace {

// How many fresh names a draft tries before it gives up: a name is taken
// only by a draft with the same random digits.
constexpr int DRAFT_NAME_ATTEMPTS = 100;

// How often an output is opened again when another file takes its name
// while it is being opened (another run putting its draft in place); never
// after a wait for the turn.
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

bool isInput(const std::optional<FileIdentity>& identity, std::span<const FileIdentity> inputs) {
    return identity && std::find(inputs.begin(), inputs.end(), *identity) != inputs.end();
}

// Tries `attempt` until it gives true, pausing as `wait` says; false once
// its deadline has passed.
template <typename Attempt>
bool waitFor(Wait& wait, const Attempt& attempt) {
    while (!attempt()) {
        const std::optional<std::chrono::milliseconds> pause = nextPause(wait, std::chrono::steady_clock::now());
        if (!pause) {
            return false;
        }
        std::this_thread::sleep_for(*pause);
    }
    return true;
}

// How writing in place ends where it cannot begin: not created where the
// output's old bytes could not be kept, not written where another run kept
// its turn too long or the output's name came to lead elsewhere meanwhile.
OutputWriting inPlaceEnding(OpenError error) {
    return error == OpenError::held || error == OpenError::moved ? OutputWriting::notWritten
                                                                 : OutputWriting::notCreated;
}

}  // namespace

DraftOpening OutputDraft::open(const std::filesystem::path& path, std::span<const FileIdentity> inputs) {
    DraftOpening opening;
    Wait held = waitOf(HELD_PATIENCE);
    ExistingFile existing = openReplaced(path, held);
    if (isInput(existing.identity, inputs)) {
        opening.namesInput = true;
        return opening;
    }
    if (existing.opened.error != OpenError::none && existing.opened.error != OpenError::notFound) {
        return opening;
    }
    OutputDraft draft;
    draft.held_ = held;
    draft.inputs_.assign(inputs.begin(), inputs.end());
    draft.output_ = existing.finalPath.empty() ? path : existing.finalPath;
    draft.replaced_ = std::move(existing.opened.file);
    draft.replacedIdentity_ = existing.identity;
    draft.readable_ = existing.readable;
    draft.folderOnlyGrows_ = onlyGrows(folderFlags(folderOf(draft.output_)));
    if (mayNameDrafts(draft.folderOnlyGrows_)) {
        removeLeftoverDrafts(draft.output_, inputs);
    }
    // Room for any name the draft may have, made before a file is made, so
    // that running out of memory leaves no file behind.
    const std::size_t longest =
        std::max(draft.output_.native().size(), draft.output_.parent_path().native().size() + 1 + MAX_NAME_LENGTH);
    draft.watchedName_ = std::make_unique<NativeChar[]>(longest + 1);

    const bool outputThere = draft.replaced_.isOpen();
    for (Route route = firstRoute(outputThere, draft.folderOnlyGrows_); route != Route::none;) {
        draft.route_ = route;
        const OpenError error = draft.take(route);
        if (error == OpenError::none) {
            opening.draft.emplace(std::move(draft));
            return opening;
        }
        if (route == Route::inPlace) {
            opening.ending = inPlaceEnding(error);
            return opening;
        }
        route = nextRoute(route, error, outputThere, draft.folderOnlyGrows_);
    }
    return opening;
}

// The output as it is now. While another program holds it (Windows), it is
// waited for; when another file takes its name as it is opened, that one
// is opened.
ExistingFile OutputDraft::openReplaced(const std::filesystem::path& path, Wait& held) {
    ExistingFile existing;
    for (int attempt = 0; attempt < REOPEN_ATTEMPTS; ++attempt) {
        waitFor(held, [&] {
            existing = openExisting(path);
            return existing.opened.error != OpenError::held;
        });
        if (existing.opened.error != OpenError::moved) {
            break;
        }
    }
    return existing;
}

// Only drafts of `output` whose runs are gone (see isLeftoverDraft), and of
// those only a few picked at random among all its draft-shaped names.
void OutputDraft::removeLeftoverDrafts(const std::filesystem::path& output, std::span<const FileIdentity> inputs) {
    const std::filesystem::path folder = folderOf(output);
    const NativeName fileName = output.filename().native();
    LeftoverPicks picks;
    std::uint64_t randomState = systemRandom();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        NativeName name = entry->path().filename().native();
        if (isDraftNameOf(name, fileName)) {
            pickLeftover(picks, std::move(name), nextRandom(randomState));
        }
    }
    for (const NativeName& name : picks.names) {
        const std::optional<LeftoverCandidate> candidate = examineLeftover(folder, name);
        if (candidate && isLeftoverDraft(candidate->facts, inputs)) {
            removeLeftover(*candidate, folder, name);
        }
    }
}

OpenError OutputDraft::take(Route route) {
    switch (route) {
        case Route::unnamedDraft:
            return makeUnnamedDraft();
        case Route::namedDraft:
            return makeNamedDraft();
        case Route::inPlace:
            return writeInPlace();
        case Route::newInPlace:
            return makeNewOutputInPlace();
        case Route::none:
            break;
    }
    return OpenError::other;
}

OpenError OutputDraft::makeUnnamedDraft() {
    Opened draft = createUnnamedDraft(folderOf(output_));
    if (draft.error != OpenError::none) {
        return draft.error;
    }
    return takeDraft(std::move(draft.file), DraftStage::unnamed);
}

OpenError OutputDraft::makeNamedDraft() {
    const InterruptionsHeld held;
    Opened draft = createDraftOfFreshName();
    if (draft.error != OpenError::none) {
        return draft.error;
    }
    return takeDraft(std::move(draft.file), DraftStage::named);
}

// A new draft under a name no draft has yet, draftName_.
Opened OutputDraft::createDraftOfFreshName() {
    Opened draft;
    for (int attempt = 0; attempt < DRAFT_NAME_ATTEMPTS; ++attempt) {
        draftName_ = randomDraftName(output_);
        draft = createNamedDraft(draftName_);
        if (draft.error != OpenError::exists) {
            break;
        }
    }
    return draft;
}

// The draft, watched as `stage` says, locked at once before anyone could
// take its lock, and given the attributes of the output it replaces.
OpenError OutputDraft::takeDraft(File draft, DraftStage stage) {
    draft_ = std::move(draft);
    enterStage(stage);
    if (!tryLock(draft_)) {
        return OpenError::other;
    }
    giveAttributes();
    return OpenError::none;
}

void OutputDraft::giveAttributes() {
    if (replaced_.isOpen()) {
        attributesInPlace_ = copyAttributes(replaced_, draft_);
    } else {
        giveNewFileMode(draft_);
    }
}

// The output itself, once it is this run's turn and its name still leads to
// the file opened: nothing is read or written before. Interruptions are not
// held while it waits: nothing has changed yet.
OpenError OutputDraft::writeInPlace() {
    if (!readable_) {
        return OpenError::refused;  // its old bytes could not be kept
    }
    Wait turn = waitOf(TURN_PATIENCE);
    if (!waitFor(turn, [&] { return tryTakeTurn(replaced_); })) {
        return OpenError::held;
    }
    if (!nameLeadsTo(replacedIdentity_)) {
        return OpenError::moved;
    }
    const std::optional<std::uint64_t> size = sizeOf(replaced_);
    if (!size) {
        return OpenError::other;
    }
    oldSize_ = *size;
    const InterruptionsHeld held;
    draft_ = std::move(replaced_);
    enterStage(DraftStage::keptInPlace);
    return OpenError::none;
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
    std::string lines;
    if (lineBreak() != "\n") {
        lines = withCrLf(text);
        text = lines;
    }
    if (stage_ == DraftStage::keptInPlace) {
        // An interruption puts the output's old bytes back: never while a
        // block is half kept or half written.
        const InterruptionsHeld held;
        failed_ = !keepOverwrittenBytes(text.size()) || !writeBytes(draft_, text);
    } else {
        failed_ = !writeBytes(draft_, text);
    }
    if (!failed_) {
        written_ += text.size();
    }
}

// The old bytes that a block of `size` bytes is about to write over, read
// and kept, where the memory left holds them. Interruptions are held.
bool OutputDraft::keepOverwrittenBytes(std::uint64_t size) {
    const ByteRange overwritten = overwrittenBytes(written_, size, oldSize_);
    if (overwritten.size == 0) {
        return true;
    }
    const std::uint64_t needed = overwritten.offset + overwritten.size;
    const std::uint64_t room = keptRoom(needed, keptRoom_, oldSize_);
    if (room > keptRoom_) {
        if (!keptBytesFit(room, memoryLeft())) {
            outOfMemory_ = true;
            return false;
        }
        std::unique_ptr<char[]> grown;
        try {
            grown = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(room));
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
            return false;
        }
        std::copy_n(keptBytes_.get(), keptSize_, grown.get());
        keptBytes_ = std::move(grown);
        keptRoom_ = room;
        enterStage(DraftStage::keptInPlace);  // an interruption now puts back from the new room
    }
    if (!readAt(draft_, keptBytes_.get() + overwritten.offset, overwritten.size, overwritten.offset)) {
        return false;
    }
    keptSize_ = needed;
    enterStage(DraftStage::keptInPlace);
    return true;
}

bool OutputDraft::commit() {
    if (!failed_ && !checkWritten(draft_)) {
        failed_ = true;
    }
    if (!failed_) {
        switch (route_) {
            case Route::inPlace:
                failed_ = !commitInPlace();
                break;
            case Route::unnamedDraft:
                failed_ = !(replaced_.isOpen() ? giveDraftName() && putInPlace() : linkToNewOutput());
                break;
            case Route::namedDraft:
                failed_ = !putInPlace();
                break;
            case Route::newInPlace:
            case Route::none:
                break;
        }
    }
    const InterruptionsHeld held;
    if (failed_) {
        discard();
        return false;
    }
    enterStage(DraftStage::none);
    draft_.close();
    replaced_.close();
    return true;
}

// Written in place: committed only where the output's name still leads to
// the file written, and then cut to its new length.
bool OutputDraft::commitInPlace() {
    const InterruptionsHeld held;
    if (!nameLeadsTo(replacedIdentity_)) {
        return false;  // another run put a whole output in its place meanwhile
    }
    return written_ >= oldSize_ || cutTo(draft_, written_);
}

// A whole draft without a name, where there was no output, linked straight
// to the output's name: no draft name ever appears. Where a file took that
// name meanwhile, it is judged as a first open would judge it and replaced.
bool OutputDraft::linkToNewOutput() {
    Naming naming = Naming::failed;
    {
        const InterruptionsHeld held;
        naming = nameDraft(draft_, output_);
        if (naming == Naming::named) {
            enterStage(DraftStage::none);
            return true;
        }
    }
    if (!mayNameDrafts(folderOnlyGrows_)) {
        return false;
    }
    if (naming == Naming::failed) {
        bool copied = false;
        {
            const InterruptionsHeld held;
            copied = nameByCopying();
        }
        return copied && putInPlace();
    }
    ExistingFile existing = openReplaced(output_, held_);
    if (existing.opened.error != OpenError::none || isInput(existing.identity, inputs_) ||
        existing.finalPath != output_) {
        return false;
    }
    replaced_ = std::move(existing.opened.file);
    replacedIdentity_ = existing.identity;
    giveAttributes();
    return giveDraftName() && putInPlace();
}

// The draft without a name gets one no one can guess, with interruptions
// held, and is watched under it; where it cannot get one, a named draft
// takes over its bytes.
bool OutputDraft::giveDraftName() {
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
    Opened named = createDraftOfFreshName();
    if (named.error != OpenError::none) {
        return false;
    }
    File unnamed = std::exchange(draft_, File());
    return takeDraft(std::move(named.file), DraftStage::named) == OpenError::none &&
           copyContents(unnamed, draft_, written_) && checkWritten(draft_);
}

// The named draft in the output's place. Each try takes the draft's mark
// back just before it and, where another program holds the output
// (Windows), puts it on again before the pause, so that the draft goes
// with the process however it ends while it waits.
bool OutputDraft::putInPlace() {
    for (;;) {
        Replacing replacing = Replacing::failed;
        {
            const InterruptionsHeld held;
            if (!markDraft(draft_, false)) {
                return false;
            }
            replacing = replaceWithDraft(draft_, draftName_, replaced_, output_);
            if (replacing == Replacing::replaced) {
                enterStage(DraftStage::none);
                giveAttributesInPlace(draft_, attributesInPlace_);
                return true;
            }
            if (replacing != Replacing::held || !markDraft(draft_, true)) {
                return false;
            }
        }
        const std::optional<std::chrono::milliseconds> pause = nextPause(held_, std::chrono::steady_clock::now());
        if (!pause) {
            return false;
        }
        std::this_thread::sleep_for(*pause);
    }
}

bool OutputDraft::nameLeadsTo(const std::optional<FileIdentity>& identity) const {
    return identity && identityAt(output_) == identity;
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
    cleanup.length = oldSize_;
    watchInterruptions(cleanup);
}

void OutputDraft::discard() {
    if (stage_ == DraftStage::keptInPlace) {
        const std::string_view bytes(keptBytes_.get(), static_cast<std::size_t>(keptSize_));
        if (writeAtStart(draft_, bytes)) {
            cutTo(draft_, oldSize_);
        }
        draft_.close();
    } else {
        if (route_ == Route::newInPlace) {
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
