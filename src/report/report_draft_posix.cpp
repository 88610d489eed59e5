#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "common/ending_signals.h"
#include "report/report_draft.h"

namespace tilesift {

namespace {

// What a signal handler must undo while a draft is open. A handler can
// reach no local state, so this is the process's own, kept lock-free for
// the handler: a copy of the path it removes (the temporary file, or the
// report written in place), owned here, and for a report written in place
// the descriptor it empties first (-1 otherwise).
std::atomic<char*> pendingPath{nullptr};
std::atomic<int> pendingInPlace{-1};
static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Removes the draft, then ends the process as the signal would have (see
// handleEndingSignals).
extern "C" void removeDraftAndEnd(int signal) {
    if (const int inPlace = pendingInPlace.load(); inPlace >= 0) {
        static_cast<void>(ftruncate(inPlace, 0));
    }
    if (const char* path = pendingPath.load(); path != nullptr) {
        unlink(path);
    }
    raise(signal);
}

// Room for a copy of any path the draft of `report` may have, made before
// any file is opened, so that running out of memory leaves no file behind.
std::unique_ptr<char[]> roomForPath(const std::filesystem::path& report) {
    const std::size_t longest =
        std::max(report.native().size(), draftName(report, DRAFT_NAME_ATTEMPTS - 1).native().size());
    return std::make_unique<char[]>(longest + 1);
}

void watchSignals(const ReportDraft& draft, std::unique_ptr<char[]> room) {
    const std::string& path = draft.temporary.empty() ? draft.report.native() : draft.temporary.native();
    path.copy(room.get(), path.size());
    room[path.size()] = '\0';
    pendingInPlace.store(draft.temporary.empty() ? static_cast<int>(draft.handle) : -1);
    pendingPath.store(room.release());
    handleEndingSignals(removeDraftAndEnd);
}

void unwatchSignals() {
    stopHandlingEndingSignals(removeDraftAndEnd);
    pendingInPlace.store(-1);
    std::unique_ptr<char[]>(pendingPath.exchange(nullptr)).reset();
}

int openNew(const std::filesystem::path& name) {
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
}

// A temporary file beside `report`; -1 with errno set when none can be made.
int openTemporary(ReportDraft& draft) {
    for (int attempt = 0; attempt < DRAFT_NAME_ATTEMPTS; ++attempt) {
        std::filesystem::path name = draftName(draft.report, attempt);
        const int file = openNew(name);
        if (file >= 0) {
            draft.temporary = std::move(name);
            return file;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// Whether no temporary file can be made beside the report for a reason
// that leaves writing the report itself in place worth trying.
bool mayWriteInPlace(int error) {
    return error == EACCES || error == EPERM || error == ENAMETOOLONG;
}

// Puts the finished temporary file in the report's place. The two names
// are exchanged and the old report, now under the temporary name, removed,
// rather than the temporary file renamed over the report: ext4 writes a
// file out at once when it is renamed over another (auto_da_alloc), which
// cost 0.4 ms of a whole run at 2^15 tiles (1.95x the floor instead of
// 1.33x) and 70-110 ms at 2^23. A plain rename where there is no report
// yet, or where the system cannot exchange names.
bool replaceReport(const ReportDraft& draft) {
    if (renameat2(AT_FDCWD, draft.temporary.c_str(), AT_FDCWD, draft.report.c_str(), RENAME_EXCHANGE) == 0) {
        unlink(draft.temporary.c_str());  // a signal here removes the old report just the same
        return true;
    }
    return rename(draft.temporary.c_str(), draft.report.c_str()) == 0;
}

void closeDraft(ReportDraft& draft) {
    if (draft.handle >= 0 && close(static_cast<int>(draft.handle)) != 0) {
        draft.failed = true;
    }
    draft.handle = -1;
}

}  // namespace

std::optional<ReportDraft> openDraft(const std::filesystem::path& report) {
    ReportDraft draft;
    draft.report = report;
    std::unique_ptr<char[]> room = roomForPath(report);
    // The report as it stands: opened without blocking, so that a FIFO
    // without a reader fails at once, and looked at as the open file itself.
    const int existing = open(report.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status {};
    if (existing < 0 && errno != ENOENT) {
        return std::nullopt;
    }
    if (existing >= 0 && (fstat(existing, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(existing);
        return std::nullopt;
    }

    int file = openTemporary(draft);
    if (file >= 0) {
        if (existing >= 0) {
            fchmod(file, status.st_mode & 07777);
            close(existing);
        }
    } else if (existing >= 0 && mayWriteInPlace(errno)) {
        file = existing;
        fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
        draft.replacedSize = static_cast<std::uint64_t>(status.st_size);
    } else if (existing < 0) {
        file = openNew(report);
        draft.replacedSize = 0;
    } else {
        close(existing);
    }
    if (file < 0) {
        return std::nullopt;
    }
    draft.handle = file;
    watchSignals(draft, std::move(room));
    return draft;
}

void writeDraft(ReportDraft& draft, std::string_view text) {
    while (!draft.failed && !text.empty()) {
        const ssize_t count = write(static_cast<int>(draft.handle), text.data(), text.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            draft.failed = true;
            return;
        }
        draft.written += static_cast<std::uint64_t>(count);
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

bool finishDraft(ReportDraft& draft) {
    if (!draft.failed && draft.replacedSize && draft.written < *draft.replacedSize &&
        ftruncate(static_cast<int>(draft.handle), static_cast<off_t>(draft.written)) != 0) {
        draft.failed = true;
    }
    if (draft.failed) {
        discardDraft(draft);
        return false;
    }
    closeDraft(draft);
    if (draft.failed || (!draft.temporary.empty() && !replaceReport(draft))) {
        discardDraft(draft);
        return false;
    }
    unwatchSignals();
    return true;
}

void discardDraft(ReportDraft& draft) {
    if (draft.temporary.empty() && draft.handle >= 0) {
        static_cast<void>(ftruncate(static_cast<int>(draft.handle), 0));
    }
    closeDraft(draft);
    unlink(draft.temporary.empty() ? draft.report.c_str() : draft.temporary.c_str());
    unwatchSignals();
}

}  // namespace tilesift
