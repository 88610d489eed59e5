#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <streambuf>

#include "dialogue/console_input.h"
#include "dialogue/piped_input.h"

namespace tilesift {

namespace {

constexpr std::size_t READ_SIZE = 4096;

// Standard input as it comes: terminals and pipes here pass on the bytes
// as typed, UTF-8 in practice. A byte-order mark at its very start, which
// a file saved as "UTF-8 with BOM" begins with, is skipped.
class StandardInput : public std::streambuf {
protected:
    int_type underflow() override {
        if (gptr() == egptr()) {
            fill();
        }
        return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

private:
    void fill() {
        std::size_t count = readSome(0);
        std::size_t first = 0;
        if (atStart_) {
            std::optional<std::size_t> mark;
            while (!(mark = byteOrderMarkLength({bytes_.data(), count}, ended_))) {
                count += readSome(count);
            }
            first = *mark;
            atStart_ = false;
        }
        setg(bytes_.data(), bytes_.data() + first, bytes_.data() + count);
    }

    // Reads into the buffer from `at` on; the count of bytes read, 0 at the
    // end of the input or on a read error.
    std::size_t readSome(std::size_t at) {
        while (true) {
            const ssize_t count = read(STDIN_FILENO, bytes_.data() + at, bytes_.size() - at);
            if (count > 0) {
                return static_cast<std::size_t>(count);
            }
            if (count == 0 || errno != EINTR) {
                ended_ = true;
                return 0;
            }
        }
    }

    std::array<char, READ_SIZE> bytes_{};
    bool atStart_ = true;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<std::streambuf> openConsoleInput() {
    return std::make_unique<StandardInput>();
}

// GNOME Terminal wraps every dropped path in '...', Konsole one with spaces
// or quotes; a name may hold either quote.
Quotes pathQuotes() {
    return Quotes::doubleAndSingle;
}

}  // namespace tilesift
