#pragma once
// The uninstaller's temporary copy and its disposal.

#include <string>

#include "system_port.h"

namespace suite {

// Makes a fresh temporary folder, copies the log and the program into it
// (read-only and other marks cleared, so the batch can delete the copies)
// and writes the self-delete batch beside it. "" when no folder could be
// made or the batch could not be written; otherwise the folder, ending in a
// backslash.
std::string PrepareSelfDeletion(SystemPort& system, const std::string& ownPath, const std::string& ownFileName,
                                const std::string& logName);

// Starts the batch that belongs to the current folder (the temporary folder
// of the removal run), hidden and without waiting. Failures are silent.
void StartSelfDeletion(SystemPort& system);

}  // namespace suite
