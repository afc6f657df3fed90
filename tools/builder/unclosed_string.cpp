#include "tools/builder/unclosed_string.h"

namespace suite {
namespace {

bool LineEnds(std::string_view text, std::size_t at) { return text[at] == '\n' || text[at] == '\r'; }

// The line and column of a byte offset; columns count characters, not the
// bytes after a UTF-8 lead byte.
void PlaceOf(std::string_view text, std::size_t offset, int& line, int& column) {
    line = 1;
    column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
}

// Scans the string opening at `at`; true with `at` after it when it closes.
bool SkipString(std::string_view text, std::size_t& at, char quote, bool multiLine) {
    at += multiLine ? 3 : 1;
    while (at < text.size()) {
        const char c = text[at];
        if (!multiLine && LineEnds(text, at)) return false;
        // A backslash escapes the next character in a basic string; one
        // before a one-line string's line end leaves it unclosed.
        if (quote == '"' && c == '\\' && at + 1 < text.size()) {
            if (!multiLine && LineEnds(text, at + 1)) return false;
            at += 2;
            continue;
        }
        if (c != quote) {
            ++at;
            continue;
        }
        if (!multiLine) {
            ++at;
            return true;
        }
        // Up to two quotes may stand right before the closing three.
        std::size_t run = 0;
        while (at + run < text.size() && text[at + run] == quote) ++run;
        at += run < 5 ? run : 5;
        if (run >= 3) return true;
    }
    return false;
}

}  // namespace

bool FindUnclosedString(std::string_view text, UnclosedString& found) {
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '#') {
            while (at < text.size() && text[at] != '\n') ++at;
            continue;
        }
        if (c != '"' && c != '\'') {
            ++at;
            continue;
        }
        const std::size_t start = at;
        const bool multiLine = text.substr(at, 3) == std::string(3, c);
        if (SkipString(text, at, c, multiLine)) continue;
        found.offset = start;
        found.quote = c;
        found.multiLine = multiLine;
        PlaceOf(text, start, found.line, found.column);
        return true;
    }
    return false;
}

std::string UnclosedStringMessage(const UnclosedString& string) {
    const std::string one(1, string.quote), three(3, string.quote);
    if (string.multiLine) return "a string is not closed: end it with " + three;
    return "a string is not closed: end it with " + one + " on its line, or open it with " + three +
           " for a text of several lines";
}

}  // namespace suite
