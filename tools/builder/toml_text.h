#pragma once
// TOML text for the scripts setupbuild writes (init and dump).

#include <string>

namespace suite {

// A basic string with every control character escaped, so that CR LF and
// NUL survive exactly (a multi-line string would let a reader change them).
std::string TomlString(const std::string& utf8);

// A key as a bare key when it can be one, else quoted.
std::string TomlKey(const std::string& utf8);

}  // namespace suite
