#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "common/ending_signals.h"
#include "report/draft_file.h"

namespace tilesift {

namespace {

// What the signal handler undoes while a draft is open. A handler can reach
// no local state, so this is the process's own, kept lock-free for the
// handler: the path it removes, owned here, and the descriptor it empties
// first (-1: none).
std::atomic<char*> pendingName{nullptr};
std::atomic<int> pendingEmptyFirst{-1};
static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Removes the draft, then ends the process as the signal would have (see
// handleEndingSignals).
extern "C" void removeDraftAndEnd(int signal) {
    if (const int file = pendingEmptyFirst.load(); file >= 0) {
        static_cast<void>(ftruncate(file, 0));
    }
    if (const char* name = pendingName.load(); name != nullptr) {
        unlink(name);
    }
    raise(signal);
}

int descriptor(FileHandle file) {
    return static_cast<int>(file);
}

OpenError openError(int error) {
    switch (error) {
        case ENOENT:
            return OpenError::notFound;
        case EEXIST:
            return OpenError::exists;
        case EACCES:
        case EPERM:
        case ENAMETOOLONG:
            return OpenError::refused;
        default:
            return OpenError::other;
    }
}

}  // namespace

ExistingFile openExisting(const std::filesystem::path& name) {
    ExistingFile existing;
    // Without O_NONBLOCK, opening a FIFO would wait for a reader.
    const int file = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0) {
        existing.opened.error = openError(errno);
        return existing;
    }
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        existing.opened.error = OpenError::irregular;
        return existing;
    }
    fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    existing.opened.handle = file;
    existing.size = static_cast<std::uint64_t>(status.st_size);
    return existing;
}

OpenedFile createNew(const std::filesystem::path& name) {
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (file < 0) {
        return {NO_FILE, openError(errno)};
    }
    return {file, OpenError::none};
}

std::optional<std::uint64_t> writeText(FileHandle file, std::string_view text) {
    const std::uint64_t count = text.size();
    while (!text.empty()) {
        const ssize_t written = write(descriptor(file), text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return std::nullopt;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return count;
}

bool cutTo(FileHandle file, std::uint64_t size) {
    return ftruncate(descriptor(file), static_cast<off_t>(size)) == 0;
}

bool closeFile(FileHandle file) {
    return close(descriptor(file)) == 0;
}

void copyPermissions(FileHandle from, FileHandle to) {
    struct stat status {};
    if (fstat(descriptor(from), &status) == 0) {
        fchmod(descriptor(to), status.st_mode & 07777);
    }
}

// The two names are exchanged and the replaced file, now under the
// replacement's name, removed, rather than the replacement renamed over it:
// ext4 writes a file out at once when it is renamed over another
// (auto_da_alloc), which costs a whole run much of its time (bench/README.md,
// "What was done"). A plain rename where there is nothing to replace, or
// where the system cannot exchange names.
bool replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& replaced) {
    if (renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, replaced.c_str(), RENAME_EXCHANGE) == 0) {
        unlink(replacement.c_str());  // a signal here removes the replaced file just the same
        return true;
    }
    return rename(replacement.c_str(), replaced.c_str()) == 0;
}

void removeFile(const std::filesystem::path& name) {
    unlink(name.c_str());
}

void watchInterruptions(std::unique_ptr<char[]> name, FileHandle emptyFirst) {
    pendingEmptyFirst.store(descriptor(emptyFirst));
    pendingName.store(name.release());
    handleEndingSignals(removeDraftAndEnd);
}

void stopWatchingInterruptions() {
    stopHandlingEndingSignals(removeDraftAndEnd);
    pendingEmptyFirst.store(-1);
    std::unique_ptr<char[]>(pendingName.exchange(nullptr)).reset();
}

}  // namespace tilesift
