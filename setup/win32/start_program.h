#pragma once
// Starting a program or opening a document through the shell.

#include <string>

namespace suite {

// The shell's "Open" verb on file (a document opens in its program), shown in
// a normal window, in folder (empty: the folder part of file); with wait,
// blocks until the started process ends. Failures are not reported.
void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder, bool wait);

}  // namespace suite
