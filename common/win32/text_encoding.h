#pragma once
// Texts of the system's code page (the ANSI API's) in other encodings.

#include <string>

namespace suite {

// The text in UTF-8, by way of UTF-16; the function a RunLog is given. A
// text the system cannot convert comes back as it was.
std::string SystemCodePageToUtf8(const std::string& text);

}  // namespace suite
