#pragma once
// The start of Setup and of the uninstaller's confirmation run: an
// installation of the product that was ended by force is undone first, from
// its journal (install_journal.h), and one message box says so.

#include <string>

namespace suite {

void UndoInterruptedInstallation(const std::string& productName, const std::string& messageTitle);

// The same for the product that an uninstall log names in its first line;
// nothing happens when the log cannot be read.
void UndoInterruptedInstallationOfLog(const std::string& logPath, const std::string& messageTitle);

}  // namespace suite
