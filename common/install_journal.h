#pragma once
// The installer's journal: what an installation changed, written ahead of
// each change and flushed, so that a run ended by force (a kill, a power
// loss) can still be undone by the next Setup of the same product or by its
// uninstaller. The journal is a text file in Setup's own temporary folder;
// a value under HKEY_LOCAL_MACHINE, which only administrators can write,
// names it. While its Setup runs, the journal is held open for writing, so
// that nobody takes a live journal for an interrupted one.
//
// Lines, each ended by CR LF, fields separated by a tab (no path holds one):
//   InstallJournal 1
//   Product <name>
//   Folder <path>                           a folder about to be created
//   File <path>                             a file about to be created
//   Kept <original> <copy> <date> <bits>    a file kept aside before it is replaced
//   Key <path> <0|1> {<name> <type> <hex>}  a key under HKEY_LOCAL_MACHINE as it was
//   Temp <folder>                           a component's temporary folder
//   Complete                                the installation completed
//   Rollback                                ... and is being undone after all
//   Restart                                 its files are also set for removal at the restart

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/file_port.h"
#include "common/file_system_port.h"
#include "common/registry_port.h"
#include "common/saved_registry_key.h"

namespace suite {

constexpr const char* InstallJournalsKey = "Software\\InstallSuite\\Setup Journals";
constexpr const char* JournalPathValue = "Journal";
constexpr const char* JournalProductValue = "Product";
constexpr const char* JournalFileName = "journal";
constexpr const char* JournalFirstLine = "InstallJournal 1";
// The one message that tells the user an interrupted installation was undone.
constexpr const char* InterruptedInstallationText =
    "An installation of %1 was interrupted. What it had changed has been undone.";

struct KeptJournalFile {
    std::string original;
    std::string copy;
    std::int32_t date = 0;
    std::uint32_t attributes = 0;
};

struct InstallJournal {
    std::string productName;
    std::vector<std::string> folders;   // in the order of creation
    std::vector<std::string> files;
    std::vector<KeptJournalFile> kept;
    std::vector<SavedRegistryKey> keys;
    std::vector<std::string> tempFolders;
    bool complete = false;
    // What a rollback left: each file was set for removal at the restart,
    // which is taken back once the file goes otherwise.
    bool removalAtRestart = false;
};

// The key under HKEY_LOCAL_MACHINE that names a product's journal.
std::string InstallJournalKeyPath(const std::string& productName);

// One line of the journal, with its line end.
std::string JournalLine(const std::vector<std::string>& fields);
std::string JournalKeyLine(const SavedRegistryKey& key);

// False when the bytes are not a journal (its first line is missing).
bool ParseInstallJournal(const std::string& bytes, InstallJournal& journal);
// The journal's bytes again, for what a rollback could not remove.
std::string FormatInstallJournal(const InstallJournal& journal);

// Undoes what the journal lists: its files deleted (or their kept copies put
// back), the folders it created deleted when empty, the keys put back and the
// temporary folders deleted; a complete journal only loses its kept copies.
// What could not be deleted stays in the result, and each such file is
// scheduled for removal at the next restart; an empty result means done.
InstallJournal ReplayInstallJournal(const InstallJournal& journal, FileSystemPort& files, RegistryPort& registry);

enum class InterruptedInstallation {
    None,       // no journal for this product, or its Setup is still running
    Undone,     // an interrupted installation was undone
    LeftOver,   // undone but for files held open elsewhere, which stay in the journal
};

// Looks for an interrupted installation of the product and undoes it,
// removing the journal and its key once nothing is left.
InterruptedInstallation FinishInterruptedInstallation(const std::string& productName, FileSystemPort& files,
                                                      FilePort& filePort, RegistryPort& registry);

}  // namespace suite
