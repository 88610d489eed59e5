#include "report/report_draft.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace tilesift {

namespace {

// How many names open() tries for a temporary file.
constexpr int DRAFT_NAME_ATTEMPTS = 100;

// The name of a temporary file for `report` that says what it is, such as
// ".page1.txt.tilesift-tmp" beside "page1.txt"; `attempt` numbers the
// names tried after that one was taken.
std::filesystem::path draftName(const std::filesystem::path& report, int attempt) {
    std::filesystem::path file = ".";
    file += report.filename();
    if (attempt > 0) {
        file += ".";
        file += std::to_string(attempt);
    }
    file += ".tilesift-tmp";
    return report.parent_path() / file;
}

using NativeChar = std::filesystem::path::value_type;

// Room for a copy of any name the draft of `report` may have, made before a
// file is made, so that running out of memory leaves no file behind.
std::unique_ptr<NativeChar[]> roomForName(const std::filesystem::path& report) {
    const std::size_t longest =
        std::max(report.native().size(), draftName(report, DRAFT_NAME_ATTEMPTS - 1).native().size());
    return std::make_unique<NativeChar[]>(longest + 1);
}

// `name`, copied into `room` with its terminating null.
std::unique_ptr<NativeChar[]> copiedInto(std::unique_ptr<NativeChar[]> room, const std::filesystem::path& name) {
    const std::size_t length = name.native().copy(room.get(), name.native().size());
    room[length] = NativeChar{};
    return room;
}

// A new temporary file beside `report`, under the first of its draft names
// that is free: the file and its name, or why none could be made.
struct Temporary {
    OpenedFile opened;
    std::filesystem::path name;
};

Temporary createTemporary(const std::filesystem::path& report) {
    Temporary temporary;
    for (int attempt = 0; attempt < DRAFT_NAME_ATTEMPTS; ++attempt) {
        temporary.name = draftName(report, attempt);
        temporary.opened = createNew(temporary.name);
        if (temporary.opened.error != OpenError::exists) {
            break;
        }
    }
    return temporary;
}

// Closes a file on the way out, unless it was handed on.
struct ClosedUnlessKept {
    FileHandle file;

    explicit ClosedUnlessKept(FileHandle opened) : file(opened) {}
    ~ClosedUnlessKept() {
        if (file != NO_FILE) {
            closeFile(file);
        }
    }
    ClosedUnlessKept(const ClosedUnlessKept&) = delete;
    ClosedUnlessKept& operator=(const ClosedUnlessKept&) = delete;

    FileHandle keep() { return std::exchange(file, NO_FILE); }
};

}  // namespace

std::optional<ReportDraft> ReportDraft::open(const std::filesystem::path& report) {
    ReportDraft draft;
    draft.report_ = report;
    const ExistingFile existing = openExisting(report);
    if (existing.opened.error != OpenError::none && existing.opened.error != OpenError::notFound) {
        return std::nullopt;
    }
    ClosedUnlessKept old{existing.opened.handle};
    if (!existing.finalPath.empty()) {
        draft.report_ = existing.finalPath;
    }
    std::unique_ptr<NativeChar[]> room = roomForName(draft.report_);

    Temporary temporary = createTemporary(draft.report_);
    if (temporary.opened.handle != NO_FILE) {
        draft.file_ = temporary.opened.handle;
        draft.temporary_ = std::move(temporary.name);
        if (old.file != NO_FILE) {
            copyPermissions(old.file, draft.file_);
        }
    } else if (old.file != NO_FILE && temporary.opened.error == OpenError::refused) {
        draft.file_ = old.keep();
        draft.replacedSize_ = existing.size;
    } else if (old.file == NO_FILE) {
        draft.file_ = createNew(draft.report_).handle;
        draft.replacedSize_ = 0;
    }
    if (draft.file_ == NO_FILE) {
        return std::nullopt;
    }
    const bool inPlace = draft.temporary_.empty();
    watchInterruptions(copiedInto(std::move(room), inPlace ? draft.report_ : draft.temporary_),
                       inPlace ? draft.file_ : NO_FILE);
    draft.open_ = true;
    return draft;
}

ReportDraft::ReportDraft(ReportDraft&& other) noexcept
    : file_(std::exchange(other.file_, NO_FILE)),
      report_(std::move(other.report_)),
      temporary_(std::move(other.temporary_)),
      written_(other.written_),
      replacedSize_(other.replacedSize_),
      failed_(other.failed_),
      open_(std::exchange(other.open_, false)) {}

ReportDraft::~ReportDraft() {
    if (open_) {
        discard();
    }
}

void ReportDraft::write(std::string_view text) {
    if (failed_) {
        return;
    }
    const std::optional<std::uint64_t> count = writeText(file_, text);
    if (!count) {
        failed_ = true;
        return;
    }
    written_ += *count;
}

bool ReportDraft::commit() {
    if (!failed_ && replacedSize_ && written_ < *replacedSize_ && !cutTo(file_, written_)) {
        failed_ = true;
    }
    if (!failed_ && !closeFile(std::exchange(file_, NO_FILE))) {
        failed_ = true;
    }
    if (failed_ || (!temporary_.empty() && !replaceFile(temporary_, report_))) {
        discard();
        return false;
    }
    stopWatchingInterruptions();
    open_ = false;
    return true;
}

void ReportDraft::discard() {
    const bool inPlace = temporary_.empty();
    if (file_ != NO_FILE) {
        if (inPlace) {
            cutTo(file_, 0);
        }
        closeFile(std::exchange(file_, NO_FILE));
    }
    removeFile(inPlace ? report_ : temporary_);
    stopWatchingInterruptions();
    open_ = false;
}

}  // namespace tilesift
