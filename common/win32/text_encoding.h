#pragma once
// Texts of the system's code page in UTF-8, for the logs of unattended runs.

#include <string>

namespace suite {

// The text converted from the system's ANSI code page to UTF-8; a text that
// cannot be converted is given back as it is.
std::string AnsiToUtf8(const std::string& text);

}  // namespace suite
