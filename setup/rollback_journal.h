#pragma once
// The rollback journal: what this run created, kept aside or saved, so that
// a cancellation or a fatal error can undo it, and the next run can after a
// forced end. Every file and folder the installation creates goes through
// here: its line is written ahead (install_journal.h), then it is entered in
// the installation's record (the lists of the uninstall log) and in this
// run's own writes, which are all that a rollback removes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/file_port.h"
#include "common/install_journal.h"
#include "common/registry_port.h"
#include "common/saved_registry_key.h"
#include "setup/fatal_error.h"
#include "setup/install_context.h"
#include "setup/installation_record.h"

namespace suite {

// A file of the installation that this run replaced, kept aside in a private
// temporary folder so that the rollback can put it back.
struct KeptFile {
    std::string original;
    std::string copy;
    std::int32_t date = 0;
    std::uint32_t attributes = 0;
    // The copy, open from its creation until it is restored or discarded, so
    // that nobody can change what the rollback writes back.
    std::unique_ptr<PortFile> held;
};

class RollbackJournal {
public:
    RollbackJournal(const InstallContext& context, InstallationRecord& record, FatalErrorReport& errors);
    RollbackJournal(const RollbackJournal&) = delete;
    RollbackJournal& operator=(const RollbackJournal&) = delete;

    // The journal of this run, in the folder of the kept copies; without it
    // (the key cannot be written) the run goes on unjournaled.
    void Start();
    // One line written ahead of the change it names, and flushed (lines of
    // files and folders together, every 200 ms). False after the
    // fatal-error report when the journal cannot be written.
    bool Write(const std::string& line);

    // journaled: its "File" line is in the journal already.
    void RecordFile(const std::string& path, bool journaled = false);
    // False after the fatal-error report when the journal cannot be written.
    // The folders whose path ends before offset start are known to exist.
    bool CreateFolders(const std::string& folder, std::size_t start = 1);
    // A file that did not exist, about to be written. False after the
    // fatal-error report.
    bool StartNewFile(const std::string& path);
    // A new file that a failed extraction left half written and could not
    // remove: until NewFileWritten the rollback removes it first.
    void PartialFileLeft(const std::string& path);
    void NewFileWritten();
    // False after the fatal-error report when the earlier file cannot be kept.
    bool KeepAside(const std::string& path);

    // The product's registration under key as it was before this run, once.
    void SaveRegistration(const std::string& key);
    // The saved registration; null when none was saved.
    const SavedRegistryKey* SavedRegistration() const;
    // The digest key of the log at longPath as it was before this run, once
    // and journaled; false after the fatal-error report.
    bool SaveLogDigestKey(const std::string& longPath);

    // Undoes what this run changed, once: its files, the kept files, its
    // folders (one that holds other files only when the user says so), the
    // saved keys and the component's temporary folder.
    void Rollback();
    // Removes the copies of replaced files once they can no longer be
    // needed: at the end of the process, or by the rollback.
    void Discard();
    // The files a rollback left to the next run and the next restart, as
    // another program held them open.
    const std::vector<std::string>& FilesLeftBehind() const { return leftOver_; }

private:
    bool JournalMissingFolders(const std::string& folder, std::size_t start);
    // The journal's digest under its key; false when the registry refused it.
    bool StoreDigest(const std::string& text);
    // True when the file is gone.
    bool DeleteInstalledFile(const std::string& path);
    void RestoreKeptFiles();
    // Closes the journal and removes it, its key and the folder of the kept
    // copies; or, when the rollback left files another program held open,
    // keeps just those in it for the next run.
    void Close();

    const InstallContext& context_;
    InstallationRecord& record_;
    FatalErrorReport& errors_;
    // What this run itself wrote and created: the record less the entries
    // merged from an earlier log, which a cancellation must leave alone.
    InstallationRecord ownWrites_;
    bool rolledBack_ = false;
    std::string keepFolder_;
    std::vector<KeptFile> kept_;
    std::unique_ptr<PortFile> journal_;
    std::string journalPath_;
    // The journal's key, open while the journal is written, and the digest
    // of what has been written.
    std::unique_ptr<PortKey> journalKey_;
    JournalDigest digest_;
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
