/*
 * Cuts the first line out of text that arrives in pieces, carrying an unfinished line over from
 * one Feed to the next.
 */
#include "linkwrap/extra_arguments.h"

namespace suite::linkwrap {

bool FirstLineReader::Feed(const char* data, std::size_t size) {
    // Later pieces are ignored, so a finished line cannot grow.
    if (complete_) return true;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n' || c == '\0') {
            line_.append(data, i);
            complete_ = true;
            return true;
        }
    }
    line_.append(data, size);
    return false;
}

std::string FirstLine(std::string_view text) {
    FirstLineReader reader;
    reader.Feed(text.data(), text.size());
    return reader.line();
}

}  // namespace suite::linkwrap
