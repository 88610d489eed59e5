#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/characters.h"
#include "common/wide_text_windows.h"
#include "dialogue/console_input.h"
#include "dialogue/piped_input.h"

namespace tilesift {

namespace {

constexpr DWORD READ_UNITS = 4096;

constexpr wchar_t END_OF_INPUT_KEY = 0x1A;  // Ctrl-Z

// Piped bytes as UTF-8: kept when they already are, otherwise taken in the
// console's code page (the one a batch file's echo writes in).
std::string utf8FromPiped(std::string_view bytes) {
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    UINT codePage = GetConsoleCP();
    if (codePage == 0) {
        codePage = GetOEMCP();  // no console: the code page a new one would have
    }
    return utf8FromWide(wideFromCodePage(codePage, bytes));
}

// Text typed into a console window, read as UTF-16 and handed on as UTF-8.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type underflow() override {
        while (gptr() == egptr()) {
            if (ended_) {
                return traits_type::eof();
            }
            readLine();
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    void readLine() {
        wchar_t units[READ_UNITS];
        DWORD count = 0;
        if (!ReadConsoleW(console_, units, READ_UNITS, &count, nullptr) || count == 0) {
            ended_ = true;
        }
        std::wstring wide = pendingHalf_ + std::wstring(units, count);
        pendingHalf_.clear();
        // Ctrl-Z ends the input, as it does for console programs there.
        if (const std::size_t end = wide.find(END_OF_INPUT_KEY); end != std::wstring::npos) {
            wide.resize(end);
            ended_ = true;
        }
        // A character outside the Basic Multilingual Plane may be split between two reads.
        if (!ended_ && !wide.empty() && IS_HIGH_SURROGATE(wide.back())) {
            pendingHalf_ = wide.back();
            wide.pop_back();
        }
        text_ = utf8FromWide(wide);
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

    HANDLE console_;
    std::string text_;
    std::wstring pendingHalf_;
    bool ended_ = false;
};

// Bytes from a pipe or a file, handed on as UTF-8.
class PipedBuffer : public std::streambuf {
public:
    explicit PipedBuffer(HANDLE input) : input_(input) {}

protected:
    int_type underflow() override {
        while (gptr() == egptr()) {
            if (atStart_) {
                // A file saved as "UTF-8 with BOM" begins with a byte-order mark.
                const std::optional<std::size_t> mark = byteOrderMarkLength(raw_, ended_);
                if (!mark) {
                    readMore();
                    continue;
                }
                raw_.erase(0, *mark);
                atStart_ = false;
            }
            const std::size_t length = pieceLength(raw_, ended_);
            if (length > 0) {
                text_ = utf8FromPiped(std::string_view(raw_).substr(0, length));
                raw_.erase(0, length);
                setg(text_.data(), text_.data(), text_.data() + text_.size());
            } else if (ended_) {
                return traits_type::eof();
            } else {
                readMore();
            }
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    void readMore() {
        char bytes[READ_UNITS];
        DWORD count = 0;
        if (!ReadFile(input_, bytes, READ_UNITS, &count, nullptr) || count == 0) {
            ended_ = true;
        }
        raw_.append(bytes, count);
    }

    HANDLE input_;
    std::string raw_;   // read, not yet decoded
    std::string text_;  // decoded, handed out through the get area
    bool atStart_ = true;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<std::streambuf> openConsoleInput() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode)) {
        return std::make_unique<ConsoleBuffer>(input);
    }
    return std::make_unique<PipedBuffer>(input);
}

// The console and Windows Terminal wrap a dropped path with spaces in
// "...", as Explorer's "Copy as path" does with every path. A file name
// cannot hold a double quote, but it can hold an apostrophe.
Quotes pathQuotes() {
    return Quotes::doubleOnly;
}

}  // namespace tilesift
