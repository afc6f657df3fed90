#pragma once
// How the wrapper takes its own command line apart and puts the linker's
// command line together again.

#include <cstddef>
#include <string>
#include <string_view>

namespace suite::linkwrap {

// The linker the wrapper stands in for, found by the standard search.
inline constexpr std::string_view LinkerName = "polink.exe";

// Hands out the program parameters of a command line one at a time. The
// first item, the program's own name, is skipped. Items are separated by one
// or more blanks (a tab is an ordinary character). An item that begins with
// a double quote runs to the next double quote or to the end of the line,
// without its quotes; any other item runs to the next blank, quotes and all.
class ParameterReader {
public:
    // Keeps its own copy of the line.
    explicit ParameterReader(std::string commandLine);

    // The next parameter; an empty text after the last one. An item written
    // as two adjacent double quotes is empty as well, so a loop that stops
    // at the first empty parameter never sees what follows it.
    std::string Next();

private:
    std::string line_;
    std::size_t position_ = 0;
};

// Appends one parameter to the rebuilt argument line: enclosed in double
// quotes when it contains a blank, separated from what is there by one blank.
// An empty parameter changes nothing.
void AppendParameter(std::string& argumentLine, const std::string& parameter);

// "polink.exe", one blank, the rebuilt arguments, then the extra arguments
// glued on directly: a line meant as separate arguments brings its own blank.
std::string LinkerCommandLine(const std::string& argumentLine, const std::string& extraArguments);

// The executable path up to and including its last backslash; empty when it
// has none.
std::string OwnDirectory(const std::string& executablePath);

}  // namespace suite::linkwrap
