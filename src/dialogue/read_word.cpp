#include "dialogue/read_word.h"

namespace tilesift {

namespace {

bool isSeparator(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

Word readWord(std::istream& in) {
    constexpr int END = std::char_traits<char>::eof();
    Word word;
    int c = in.peek();
    while (c != END && isSeparator(c)) {
        in.get();
        c = in.peek();
    }
    if (c == END) {
        return word;
    }
    std::size_t length = 0;
    while (c != END && !isSeparator(c)) {
        in.get();
        if (++length <= MAX_PATH_LENGTH) {
            word.text += static_cast<char>(c);
        }
        c = in.peek();
    }
    if (length > MAX_PATH_LENGTH) {
        word.text.clear();
        word.status = WordStatus::tooLong;
    } else {
        word.status = WordStatus::word;
    }
    return word;
}

}  // namespace tilesift
