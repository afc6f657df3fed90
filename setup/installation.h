#pragma once
// The installation itself, over ports: the driver's steps (components, pack
// entries, finishing steps), the engine (one file per entry, the overwrite
// question, the fatal-error report and the rollback), the shortcuts and the
// uninstall log. The Win32 side provides the ports and makes the calls.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "file_port.h"
#include "file_system_port.h"
#include "install_journal.h"
#include "installation_record.h"
#include "message_port.h"
#include "overwrite_rule.h"
#include "pack_reader.h"
#include "saved_registry_key.h"
#include "run_state.h"
#include "settings.h"
#include "system_port.h"

namespace suite {

// The texts of the overwrite question window, line by line.
struct OverwriteQuestion {
    std::string title;
    std::string overwriteText;
    std::string existingFileLabel;
    std::string existingFile;   // name, size and date of the file on disk
    std::string newFileLabel;
    std::string newFile;        // name, size and date of the entry
    std::string yesText;
    std::string yesAllText;
    std::string noText;
    std::string noAllText;
    std::string cancelText;
};

enum class ShortcutOption { ProgramGroup, Desktop, QuickLaunch };

// What the installation asks of the user and the wizard. ShowMessage (from
// MessagePort) is a message box with one OK button.
class InstallerUi : public MessagePort {
public:
    virtual OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) = 0;
    // A message box with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
    virtual void AppendProgressLine(const std::string& text) = 0;
    virtual void PlayAsteriskSound() = 0;
    virtual void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder,
                              bool wait) = 0;
    virtual std::string DirectoryFieldText() = 0;
    virtual bool IsComponentChecked(std::size_t index) = 0;
    virtual bool IsShortcutOptionChecked(ShortcutOption option) = 0;
    // Next enabled with the caption that leads on, Back disabled for good.
    virtual void ShowInstallationFinished() = 0;
    // Ends the process with exit code 0 after a fatal error. A test double
    // returns; the installation then does nothing more.
    virtual void EndInstaller() = 0;
};

// The nine values the shell-link object is given, in its order.
struct ShortcutFile {
    std::string target;
    std::string linkFile;
    std::string arguments;
    std::string description;
    std::string workingFolder;
    int showCommand = 1;
    int hotkey = 0;
    std::string iconFile;
    int iconIndex = 0;
};

class ShortcutWriter {
public:
    virtual ~ShortcutWriter() = default;
    // 1 when the link object and its file interface were obtained (the save
    // was attempted), else 0.
    virtual int WriteShortcutFile(const ShortcutFile& shortcut) = 0;
};

struct InstallerPorts {
    SystemPort& system;
    FilePort& files;
    FileSystemPort& fileSystem;
    ClockPort& clock;
    InstallerUi& ui;
    ShortcutWriter& shortcuts;
};

// The fatal-error report's message for a pack error code; null for 0.
const char* FatalErrorMessage(int code);
// "Fatal Error!", the message, the path and "Install aborted.", each line
// break a single LF.
std::string FatalErrorText(int code, const std::string& path);

// ".LNK" appended unless the text after the name's last "." is LNK in any case.
std::string ShortcutFileName(const std::string& name);

// The uninstaller's base name for an installation folder: the stem of the
// last "UnInstall*.inf" whose first line is the product name, else
// "UnInstall" followed by one more than the highest number in use, else
// "UnInstall".
std::string ChooseUninstallerName(FileSystemPort& fileSystem, FilePort& files, const std::string& installFolder,
                                  const std::string& productName);

struct UninstallerNames {
    std::string productsOwn;   // the stem of the last log with the product's name, or ""
    std::string nextFree;      // "UnInstall" with one more than the highest number in use
};
UninstallerNames FindUninstallerNames(FileSystemPort& fileSystem, FilePort& files, const std::string& installFolder,
                                      const std::string& productName);

// Every file of an installation that a cancellation must put back: a file
// this installation replaced is kept aside in a private temporary folder
// and restored by the rollback.
struct KeptFile {
    std::string original;
    std::string copy;
    std::int32_t date = 0;
    std::uint32_t attributes = 0;
    // The copy, open from its creation until it is restored or discarded, so
    // that nobody can change what the rollback writes back.
    std::unique_ptr<PortFile> held;
};

class Installation {
public:
    Installation(SetupSettings& settings, RunState& state, const InstallerPorts& ports);
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // ---- Driver ----
    void StartInstallation();
    void RunInstallStep();
    void FinishInstallation();
    // Closes an open pack and rolls the installation back.
    void CancelInstallation();

    // ---- Engine ----
    void InstallFile(const std::string& path, std::int32_t date, std::uint32_t attributes, std::int32_t size);
    // Shows the message for the pack's last error, rolls back and ends the
    // installer; returns at once when the error is 0.
    void ShowFatalError(const std::string& path);
    void RollbackInstallation();

    // ---- Shortcuts and the uninstall log ----
    void InstallShortcut(const std::string& target, const std::string& folder, const std::string& name,
                         const std::string& iconFile, std::int32_t iconNumber);
    // False after a fatal error: a write that did not reach the disk or the
    // registry whole.
    bool WriteUninstallLog();

    // Removes the copies of replaced files once they can no longer be
    // needed: at the end of the process.
    void DiscardKeptFiles();

    const InstallationRecord& Record() const { return record_; }
    const StandingAnswers& Answers() const { return answers_; }
    bool Ended() const { return ended_; }
    PackReader& Reader() { return reader_; }

private:
    const LanguageTexts& Texts() const;
    std::string Expand(const std::string& text);
    // journaled: its "File" line is in the journal already.
    void RecordFile(const std::string& path, bool journaled = false);
    // False after the fatal-error report ("Can't create file") when the path
    // passes through a link below base; "" for the folder this run writes
    // into: the installation folder and everything in it, or the component's
    // destination and everything in it.
    bool RefuseLink(const std::string& path, const std::string& base = std::string());
    // False after the fatal-error report when the installation folder, made
    // here, could not be given its rights. The folders whose path ends
    // before offset start are known to exist.
    bool CreateFolders(const std::string& folder, std::size_t start = 1);
    // The folder of path checked for links and made, as RefuseLink and
    // CreateFolders do, then held, so that it cannot be swapped for a link:
    // for the next file in it only its own name is checked, and for a folder
    // in it only what lies below. False after the fatal-error report.
    bool PrepareFolderOf(const std::string& path);
    void ForgetPreparedFolders();
    // False after the fatal-error report when the earlier file cannot be kept.
    bool KeepAside(const std::string& path);
    void RestoreKeptFiles();
    // A new temporary folder of Setup's own: for administrators and the
    // system only when Setup runs elevated, never one that existed; "" when
    // none could be made.
    std::string CreatePrivateTempFolder();
    void ReportFatalError(int code, const std::string& path);
    bool AskOverwrite(const std::string& path, std::int32_t date, std::int32_t size, std::int32_t existingDate,
                      std::int64_t existingSize);
    // True when the file is gone.
    bool DeleteInstalledFile(const std::string& path);
    // The journal of this run (install_journal.h), in the folder of the kept
    // copies; without it (the key cannot be written) the run goes on unjournaled.
    void StartJournal();
    // One line written ahead of the change it names, and flushed (lines of
    // files and folders together, every 200 ms). False after the
    // fatal-error report when the journal cannot be written.
    bool Journal(const std::string& line);
    bool JournalMissingFolders(const std::string& folder, std::size_t start);
    // Closes the journal and removes it, its key and the folder of the kept
    // copies; or, when the rollback left files another program held open,
    // keeps just those in it for the next run.
    void CloseJournal();
    void SaveRegistration();
    // The key's values must read back as written; false after the report.
    bool VerifyRegistration(const std::string& uninstallString);
    bool StoreDigest(const std::string& logPath, const std::string& bytes);
    std::string UninstallKey() const;
    std::string ProgramGroupFolder();
    void ShortcutList(const std::string& label, const std::string& folder,
                      const std::vector<ShortcutEntry>& list, bool emptyLineAfter);
    void MergeEarlierLog(const std::string& logPath);
    // The earlier log is this product's: its digest matches, or without a
    // digest the registration before this run named its uninstaller.
    bool IsOwnEarlierLog(const std::string& logPath, const std::string& uninstallString);
    // The pack's path as a message names it: the current folder and its name.
    std::string PackPath(const std::string& name);
    // Every selected pack the integrity record lists has its length and
    // CRC-32; false (after the fatal-error report) when one has not.
    bool VerifyPacks();
    // A pack that is there but cannot be opened or lacks its magic is a
    // damaged one; false after the fatal-error report.
    bool OpenComponentPack(const std::string& name);

    SetupSettings& settings_;
    RunState& state_;
    InstallerPorts ports_;
    PackReader reader_;
    InstallationRecord record_;
    // What this run itself wrote and created: the record less the entries
    // merged from an earlier log, which a cancellation must leave alone.
    InstallationRecord ownWrites_;
    StandingAnswers answers_;
    std::size_t nextComponent_ = 0;
    bool packOpen_ = false;
    bool packsVerified_ = false;
    bool ended_ = false;
    bool rolledBack_ = false;
    // The prepared folders of the current component, held; and by their
    // paths as given, they and every folder above them, which nobody can
    // rename while a folder below is held.
    std::vector<std::unique_ptr<HeldFolder>> heldFolders_;
    std::set<std::string> preparedFolders_;
    std::string keepFolder_;
    std::vector<KeptFile> kept_;
    std::unique_ptr<PortFile> journal_;
    std::string journalPath_;
    std::uint32_t lastFlushMs_ = 0;
    // Files the rollback could not remove, left to the next run and restart.
    std::vector<std::string> leftOver_;
    // A file that did not exist before, left half written by a failed
    // extraction that could not remove it: the rollback removes it first.
    std::string writing_;
    bool registrationSaved_ = false;
    SavedRegistryKey savedRegistration_;
    bool digestSaved_ = false;
    SavedRegistryKey savedDigest_;
};

}  // namespace suite
