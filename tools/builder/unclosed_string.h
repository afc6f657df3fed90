#pragma once
// The string of a TOML text that is not closed, so that the script's reader
// can name it where it opens instead of where the parser gave up.

#include <cstddef>
#include <string>
#include <string_view>

namespace suite {

struct UnclosedString {
    std::size_t offset = 0;   // of its opening quote, in bytes
    int line = 1;             // of its opening quote, 1-based; the column counts characters
    int column = 1;
    char quote = '"';         // '"' or '\''
    bool multiLine = false;
};

// The first string of `text` that is not closed: a one-line string at the end
// of its line, a multi-line one at the end of the text. Outside comments and
// strings every quote opens a string, so the scan needs no more of TOML.
// False when every string is closed.
bool FindUnclosedString(std::string_view text, UnclosedString& found);

// "a string is not closed", and how to close it.
std::string UnclosedStringMessage(const UnclosedString& string);

}  // namespace suite
