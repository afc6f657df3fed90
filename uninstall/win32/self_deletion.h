#pragma once
// The uninstaller's temporary copy and its disposal.
//
// The confirmation run runs elevated and its copies lie in the user's
// temporary folder, which programs without elevation can write: the folder is
// made new with rights for administrators and the system only, each copy is
// written from what this run itself checked, and each is held open without
// write or delete sharing until the removal run holds what it needs itself.

#include <windows.h>

#include <string>
#include <vector>

#include "common/system_port.h"
#include "common/win32/unique_handle.h"

namespace suite {

class SelfDeletionCopies {
public:
    SelfDeletionCopies() = default;
    SelfDeletionCopies(SelfDeletionCopies&&) = default;
    SelfDeletionCopies& operator=(SelfDeletionCopies&&) = default;
    ~SelfDeletionCopies() = default;

    // "" when nothing was prepared; otherwise ends in a backslash.
    const std::string& TempFolder() const { return tempFolder_; }
    // Lets go of the copies and removes them, the batch and the folder: for a
    // removal run that could not be started.
    void Discard();

private:
    friend SelfDeletionCopies PrepareSelfDeletion(SystemPort&, const std::string&, const std::string&,
                                                  const std::string&, const std::string&);
    std::string tempFolder_;
    std::vector<std::string> files_;
    std::vector<UniqueFile> held_;
};

// Makes a fresh temporary folder (never one that exists; with rights for
// administrators and the system only when this process is elevated), writes
// the log's bytes, a copy of the program and the self-delete batch into it.
// TempFolder() is "" when any step failed; nothing is left then.
SelfDeletionCopies PrepareSelfDeletion(SystemPort& system, const std::string& ownPath,
                                       const std::string& ownFileName, const std::string& logName,
                                       const std::string& logBytes);

// The whole file from its start, through a handle already open.
bool ReadHeldFile(HANDLE file, std::string& bytes);

// The batch that belongs to the folder, opened for reading and held so that
// it cannot be changed or replaced while the removal run works.
UniqueFile HoldSelfDeleteBatch(const std::string& tempFolder);

// Starts the held batch of the current folder (the temporary folder of the
// removal run) with the system's own command interpreter, hidden and
// without waiting, once its content is what this program writes. A batch
// that cannot be started is let go, and the copies, the batch and the folder
// are removed at once or at the next restart. Nothing is reported.
void StartSelfDeletion(SystemPort& system, UniqueFile& heldBatch, const std::string& ownFileName,
                       const std::string& logName);

}  // namespace suite
