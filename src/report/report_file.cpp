#include "report/report_file.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "paths/paths.h"
#include "report/report_draft.h"
#include "report/report_text.h"

namespace tilesift {

namespace {

// The report text's way into a draft. The text comes in blocks, so that
// this needs no buffer of its own; a failed write fails the stream.
class DraftBuffer : public std::streambuf {
public:
    explicit DraftBuffer(ReportDraft& draft) : draft_(draft) {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        draft_.write(std::string_view(text, static_cast<std::size_t>(count)));
        return draft_.failed() ? 0 : count;
    }

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char text = traits_type::to_char_type(c);
        return xsputn(&text, 1) == 1 ? c : traits_type::eof();
    }

private:
    ReportDraft& draft_;
};

}  // namespace

Outcome writeReport(std::string_view map16Path, const DuplicateSearch& search, std::span<const FileIdentity> inputs) {
    for (const std::string& name : reportPaths(map16Path)) {
        DraftOpening opening = ReportDraft::open(filePath(name), inputs);
        if (opening.namesInput) {
            continue;
        }
        if (!opening.draft) {
            return Outcome::reportNotCreated;
        }
        DraftBuffer buffer(*opening.draft);
        std::ostream report(&buffer);
        writeReportText(report, map16Path, search);
        return opening.draft->commit() ? Outcome::reportWritten : Outcome::reportNotWritten;
    }
    return Outcome::reportNotCreated;
}

}  // namespace tilesift
