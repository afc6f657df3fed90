#pragma once
// The installer's journal: what an installation changed, written ahead of
// each change, so that a run ended by force (a kill, a power loss) can still
// be undone by the next Setup of the same product or by its uninstaller.
//
// The journal and the kept copies of replaced files lie in a folder of one
// run below the suite's folder in the common application data folder, both
// made with rights for administrators and the system only. A key under
// HKEY_LOCAL_MACHINE, which only administrators can write, names the journal
// and holds the length and SHA-256 of its bytes, brought up to date after
// every line and before the change the line names. A journal is replayed
// only where a journal is kept and while it matches its digest, and then
// only for what an installation can have changed. While its Setup runs, the
// journal is held open for writing, so that nobody takes a live journal for
// an interrupted one.
//
// Lines, each ended by CR LF, fields separated by a tab (no path holds one):
//   InstallJournal 1
//   Product <name>
//   Install <folder>                        the installation folder, with its backslash
//   Folder <path>                           a folder about to be created
//   File <path>                             a file about to be created
//   Kept <original> <copy> <date> <bits> <sha-256>   a file kept aside before it is replaced
//   Key <path> <0|1> {<name> <type> <hex>}  a key under HKEY_LOCAL_MACHINE as it was; a value
//                                           it did not hold has an empty type and hex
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
#include "common/sha256.h"
#include "common/system_port.h"

namespace suite {

constexpr const char* InstallJournalsKey = "Software\\InstallSuite\\Setup Journals";
constexpr const char* JournalPathValue = "Journal";
constexpr const char* JournalProductValue = "Product";
// "<length> <sha-256>": the journal's first length bytes and their digest.
constexpr const char* JournalDigestValue = "Digest";
constexpr const char* JournalFileName = "journal";
constexpr const char* JournalFirstLine = "InstallJournal 1";
// The suite's folder in the common application data folder; each run's
// journal folder lies directly in it.
constexpr const char* JournalsFolderName = "InstallSuite";
// The question asked before an interrupted installation is undone (Yes and No).
constexpr const char* InterruptedInstallationText =
    "An installation of %1 was interrupted. Undo what it had changed?";
// Follows the question, one line for each entry of the journal left alone.
constexpr const char* SkippedJournalLinesText =
    "Its journal also names these, which lie outside what the installation can change. They stay as they are:";
// The message for a journal that is not replayed at all.
constexpr const char* RefusedJournalText =
    "An installation of %1 was interrupted, but its journal has been changed or does not lie where Setup keeps "
    "it. Nothing has been undone.";
// At most this many skipped entries are named, then how many more there are.
constexpr std::size_t MaxNamedSkippedLines = 10;

struct KeptJournalFile {
    std::string original;
    std::string copy;
    std::int32_t date = 0;
    std::uint32_t attributes = 0;
    std::string digest;   // SHA-256 of the copy, in hexadecimal
};

struct InstallJournal {
    std::string productName;
    std::string installFolder;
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
std::string JournalKeptLine(const KeptJournalFile& kept);

// False when the bytes are not a journal (its first line is missing).
bool ParseInstallJournal(const std::string& bytes, InstallJournal& journal);
// The journal's bytes again, for what a rollback could not remove.
std::string FormatInstallJournal(const InstallJournal& journal);

// The running digest of the journal's bytes, as the digest value holds it.
class JournalDigest {
public:
    void Add(const std::string& bytes);
    std::string Text() const;   // "<length> <sha-256>"
    static std::string TextOf(const std::string& bytes);

private:
    Sha256 sha_;
    std::uint64_t length_ = 0;
};

// Writes the journal anew, with what a rollback left, and its digest under
// its key; false when either did not succeed.
bool RewriteInstallJournal(FilePort& files, RegistryPort& registry, const std::string& productName,
                           const std::string& path, const std::string& bytes);

// The suite's folder of journals, "" when the system has no common
// application data folder; and a new folder of one run in it (made private,
// the suite's folder too when it is missing), "" when none could be made or
// the suite's folder lets others write.
std::string InstallJournalsFolder(SystemPort& system);
std::string CreateJournalFolder(SystemPort& system, FileSystemPort& files);

// What an installation of the product can have changed, beyond its
// installation folder (from the journal): the shortcut folders, the folder
// of the journal and its copies, the user's temporary folder for the
// components' own, and the product's registration key.
struct JournalBounds {
    std::string installFolder;
    std::string programGroup;                // the product's folder in the Start menu
    std::vector<std::string> shortcutFolders;   // the desktop and Quick Launch: shortcuts directly in them
    std::string journalFolder;
    std::string tempFolder;
    std::string registrationKey;
};
JournalBounds BoundsOfJournal(const InstallJournal& journal, const std::string& journalPath, SystemPort& system);

// The journal's lines that stay within the bounds, and how each other line
// is named to the user.
struct ScreenedJournal {
    InstallJournal allowed;
    std::vector<std::string> skipped;
};
ScreenedJournal ScreenInstallJournal(const InstallJournal& journal, const JournalBounds& bounds,
                                     FileSystemPort& files);

// Undoes what the journal lists: its files deleted (or their kept copies put
// back, each only while it matches its digest), the folders it created
// deleted when empty, the keys put back and the temporary folders deleted; a
// complete journal only loses its kept copies. What could not be deleted
// stays in the result, with the folders that still exist, and each such
// file is scheduled for removal at the next restart; a result without
// files, copies, keys or temporary folders means done.
InstallJournal ReplayInstallJournal(const InstallJournal& journal, FileSystemPort& files, FilePort& filePort,
                                    RegistryPort& registry);

struct JournalPorts {
    FileSystemPort& files;
    FilePort& filePort;
    SystemPort& system;
};

enum class JournalState {
    None,         // no journal for this product
    Live,         // the journal of a Setup of the product that is still running
    Complete,     // a completed installation's copies are still to be removed: no question
    Interrupted,  // an interrupted installation, to be undone once the user agrees
    Refused,      // a journal that does not match its digest or its place: never replayed
    Gone,         // the key names a journal that is gone or names nothing done: the key goes, without a word
};

struct FoundJournal {
    JournalState state = JournalState::None;
    std::string productName;
    std::string path;          // of the journal
    bool inJournalsFolder = false;   // its folder is a run's folder of the suite's own
    ScreenedJournal journal;
};

// Looks for the product's journal and judges it; changes nothing.
FoundJournal FindInstallJournal(const std::string& productName, const JournalPorts& ports);

enum class InterruptedInstallation {
    None,       // nothing was undone
    Undone,     // an interrupted installation was undone
    LeftOver,   // undone but for files held open elsewhere, which stay in the journal
};

// Replays a complete or interrupted journal's allowed lines, removing the
// journal, its folder and its key once nothing is left.
InterruptedInstallation UndoInstallJournal(const FoundJournal& found, const JournalPorts& ports);
// Lets go of a refused or gone journal: its key goes, and its folder only when it is
// a run's folder of the suite's own.
void ForgetRefusedJournal(const FoundJournal& found, const JournalPorts& ports);

// The question for an interrupted installation, naming the skipped lines.
std::string InterruptedInstallationQuestion(const FoundJournal& found);

}  // namespace suite
