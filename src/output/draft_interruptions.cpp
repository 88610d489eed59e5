#include "output/draft_interruptions.h"

#include <atomic>

#include "common/ending_signals.h"
#include "common/system_io.h"
#include "output/draft_file.h"

namespace tilesift {

namespace {

// The cleanup watched. A handler can reach no local state, so this is the
// process's own, kept lock-free for the handler; what it points to belongs
// to the draft.
std::atomic<Undo> pendingUndo{Undo::nothing};
std::atomic<const std::filesystem::path::value_type*> pendingName{nullptr};
std::atomic<NativeFile> pendingFile{NO_FILE};
std::atomic<const char*> pendingBytes{nullptr};
std::atomic<std::size_t> pendingSize{0};
std::atomic<std::uint64_t> pendingLength{0};
static_assert(std::atomic<Undo>::is_always_lock_free &&
              std::atomic<const std::filesystem::path::value_type*>::is_always_lock_free &&
              std::atomic<NativeFile>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free);

}  // namespace

void undoInterruptedDraft(int /*signal*/) {
    switch (pendingUndo.load()) {
        case Undo::putBytesBack: {
            const NativeFile file = pendingFile.load();
            if (writeAll(file, pendingBytes.load(), pendingSize.load(), 0)) {
                cutOnInterruption(file, pendingLength.load());
            }
            break;
        }
        case Undo::removeName:
            removeOnInterruption(pendingName.load());
            break;
        case Undo::nothing:
            break;
    }
}

// The cleanup's kind last, once what it needs is in place.
void watchInterruptions(const InterruptionCleanup& cleanup) {
    pendingName.store(cleanup.name);
    pendingBytes.store(cleanup.bytes);
    pendingSize.store(cleanup.size);
    pendingLength.store(cleanup.length);
    pendingFile.store(cleanup.file != nullptr ? cleanup.file->native() : NO_FILE);
    pendingUndo.store(cleanup.undo);
    handleEndingSignals(undoInterruptedDraft);
}

void stopWatchingInterruptions() {
    stopHandlingEndingSignals(undoInterruptedDraft);
    pendingUndo.store(Undo::nothing);
}

void holdInterruptions() {
    holdEndingSignals();
}

void releaseInterruptions() {
    releaseEndingSignals();
}

}  // namespace tilesift
