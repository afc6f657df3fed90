#pragma once
// The uninstaller's command line: which of its two runs it is, and the
// removal run's folder setting.

#include <string>
#include <vector>

namespace suite {

constexpr const char* RemovalRunSwitch = "/Uninstall";

// Splits a command line at spaces; an argument in double quotes may hold
// spaces and loses its quotes. The first item is the program itself.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The removal run is a start whose first argument, without its leading and
// trailing spaces, is exactly "/Uninstall" (letter case counts).
bool IsRemovalRun(const std::vector<std::string>& arguments);

// The decimal value of a text: leading spaces, an optional sign, digits up to
// the first other character; no digits give 0.
int DecimalValue(const std::string& text);

// The removal run's askFolders: the value of the second argument, 0 when missing.
int AskFoldersArgument(const std::vector<std::string>& arguments);

// The parameters that start the removal run: "/Uninstall " and 0 or 1.
std::string RemovalRunParameters(int askFolders);

}  // namespace suite
