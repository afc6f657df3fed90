#pragma once
// The start of Setup and of the uninstaller's confirmation run: an
// installation of the product that was ended by force is undone first, from
// its journal (install_journal.h), once the user agrees.

#include <string>

namespace suite {

enum class InterruptedInstallationAnswer {
    GoOn,    // nothing was waiting, or it was undone (or refused, with a message)
    Stop,    // the user answered No: the journal waits for a later run
};

InterruptedInstallationAnswer UndoInterruptedInstallation(const std::string& productName,
                                                          const std::string& messageTitle);

}  // namespace suite
