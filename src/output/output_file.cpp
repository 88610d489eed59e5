/*
 * Runs the caller's text through a stream into an OutputDraft at the first candidate path that
 * names no input file, then commits the draft. Only naming an input moves the search on to the
 * next path: where a draft cannot be opened for another reason, that reason is returned at once.
 * inputsNow gathers the file identities that this check compares with.
 */
#include "output/output_file.h"

#include <new>
#include <streambuf>

#include "output/output_draft.h"
#include "paths/paths.h"

namespace tilesift {

namespace {

// A text's way into a draft. The text comes in blocks, so that this needs
// no buffer of its own; a failed write fails the stream.
class DraftBuffer : public std::streambuf {
public:
    explicit DraftBuffer(OutputDraft& draft) : draft_(draft) {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        draft_.write(std::string_view(text, static_cast<std::size_t>(count)));
        // Fewer characters than `count` make the stream set badbit, so a writer that tests its
        // stream, as writeTileData does, can stop early.
        return draft_.failed() ? 0 : count;
    }

    int_type overflow(int_type c) override {
        // A call with eof carries no character to write; not_eof turns it into some other value,
        // which means success.
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char text = traits_type::to_char_type(c);
        return xsputn(&text, 1) == 1 ? c : traits_type::eof();
    }

private:
    OutputDraft& draft_;
};

}  // namespace

OutputWriting writeOutputFile(std::span<const std::string> paths, std::span<const FileIdentity> inputs,
                              const std::function<void(std::ostream& text)>& writeText) {
    for (const std::string& name : paths) {
        DraftOpening opening = OutputDraft::open(filePath(name), inputs);
        if (opening.namesInput) {
            continue;
        }
        if (!opening.draft) {
            return opening.ending;
        }
        DraftBuffer buffer(*opening.draft);
        std::ostream text(&buffer);
        writeText(text);
        // The stream only records a failure, so a lack of memory becomes an exception here, before
        // commit would report it as a plain notWritten.
        if (opening.draft->outOfMemory()) {
            throw std::bad_alloc();  // the draft goes as the stack unwinds
        }
        return opening.draft->commit() ? OutputWriting::written : OutputWriting::notWritten;
    }
    // Reached when `paths` is empty or each of them led to an input.
    return OutputWriting::notCreated;
}

std::vector<FileIdentity> inputsNow(std::span<const FileIdentity> opened, std::span<const std::string> map16Paths) {
    std::vector<FileIdentity> inputs(opened.begin(), opened.end());
    for (const std::string& name : inputNames(map16Paths)) {
        if (const std::optional<FileIdentity> identity = identityAt(filePath(name))) {
            inputs.push_back(*identity);
        }
    }
    return inputs;
}

}  // namespace tilesift
