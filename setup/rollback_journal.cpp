#include "setup/rollback_journal.h"

#include "common/delete_with_retry.h"
#include "common/directories.h"
#include "common/file_operations.h"
#include "common/install_journal.h"
#include "common/log_digest.h"
#include "common/path_names.h"
#include "common/registry.h"
#include "common/sha256.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "container/pack_reader.h"
#include "setup/registration_values.h"

namespace suite {
namespace {

// Copies what is left of from into to; true when every byte was written.
bool CopyFileBytes(PortFile& from, PortFile& to) {
    unsigned char buffer[64 * 1024];
    for (std::size_t got; (got = from.Read(buffer, sizeof buffer)) != 0;) {
        if (to.Write(buffer, got) != got) return false;
    }
    return true;
}

// A copy of the file at from in a new held file at to, and the SHA-256 of
// what the copy holds; false unless it is whole.
bool CopyIntoHeldFile(FilePort& files, const std::string& from, const std::string& to,
                      std::unique_ptr<PortFile>& held, std::string& digest) {
    std::unique_ptr<PortFile> source = files.OpenForReading(from);
    if (!source) return false;
    const std::uint64_t size = source->BytesLeft();
    held = files.CreateHeld(to);
    if (!held) return false;
    if (!CopyFileBytes(*source, *held) || !held->Flush()) return false;
    std::uint64_t copied = 0;
    if (!held->Rewind()) return false;
    Sha256 sha;
    unsigned char buffer[64 * 1024];
    for (std::size_t got; (got = held->Read(buffer, sizeof buffer)) != 0;) {
        sha.Update(buffer, got);
        copied += got;
    }
    digest = sha.FinishHex();
    return copied == size;
}

}  // namespace

RollbackJournal::RollbackJournal(const InstallContext& context, InstallationRecord& record, FatalErrorReport& errors)
    : context_(context), record_(record), errors_(errors) {}

// ---- The journal ---------------------------------------------------------

void RollbackJournal::Start() {
    if (journal_) return;
    const InstallerPorts& ports = context_.ports;
    // Where only administrators and the system write, beside nothing of the
    // user's; without such a folder the run goes on unjournaled.
    if (keepFolder_.empty()) keepFolder_ = CreateJournalFolder(ports.system, ports.fileSystem);
    if (keepFolder_.empty()) return;
    journalPath_ = keepFolder_ + JournalFileName;
    journal_ = ports.files.CreateHeld(journalPath_);
    RegistryPort& registry = ports.system.Registry();
    const std::string& product = context_.settings.productName;
    // Written straight through the port: a machine that will not take the
    // key shows no error box for it here.
    journalKey_.reset(new (std::nothrow) PortKey(
        registry, journal_ ? registry.CreateKey(HkeyLocalMachine, InstallJournalKeyPath(product)) : RegHandle{}));
    digest_ = JournalDigest();
    const std::string noDigest = digest_.Text();
    if (!journalKey_ || !*journalKey_ ||
        !registry.SetValue(journalKey_->get(), JournalDigestValue, RegString, noDigest.c_str(),
                           static_cast<std::uint32_t>(noDigest.size() + 1)) ||
        !registry.SetValue(journalKey_->get(), JournalPathValue, RegString, journalPath_.c_str(),
                           static_cast<std::uint32_t>(journalPath_.size() + 1)) ||
        !registry.SetValue(journalKey_->get(), JournalProductValue, RegString, product.c_str(),
                           static_cast<std::uint32_t>(product.size() + 1))) {
        journal_.reset();
        journalKey_.reset();
        ports.fileSystem.RemoveFile(journalPath_);
        journalPath_.clear();
        return;
    }
    std::string header = std::string(JournalFirstLine) + "\r\n" + JournalLine({"Product", product}) +
                         JournalLine({"Install", context_.state.directories.installDir});
    if (registrationSaved_) header += JournalKeyLine(savedRegistration_);
    Write(header);
}

bool RollbackJournal::Write(const std::string& line) {
    if (!journal_) return true;
    // Written at once, a line survives a killed process. On the disk it
    // must be before the change for a kept copy, a key and the end, so that
    // a power loss cannot lose what must be put back; a file or folder that
    // a power loss keeps out of the journal stays as debris at worst, so
    // those lines reach the disk together, a flush at most every 200 ms
    // rather than one per file. The digest follows each line before its
    // change is made: bytes beyond it name nothing that was done.
    constexpr std::uint32_t FlushIntervalMs = 200;
    const bool mayWait = line.compare(0, 5, "File\t") == 0 || line.compare(0, 7, "Folder\t") == 0;
    const std::uint32_t now = context_.ports.clock.Milliseconds();
    const bool flush = !mayWait || now - lastFlushMs_ >= FlushIntervalMs;
    if (journal_->Write(reinterpret_cast<const unsigned char*>(line.data()), line.size()) == line.size() &&
        (!flush || journal_->Flush())) {
        if (flush) lastFlushMs_ = now;
        digest_.Add(line);
        if (StoreDigest(digest_.Text())) return true;
    }
    journal_.reset();
    errors_.ReportFatalError(static_cast<int>(PackError::CannotCreate), journalPath_);
    return false;
}

bool RollbackJournal::StoreDigest(const std::string& text) {
    RegistryPort& registry = context_.ports.system.Registry();
    return journalKey_ && *journalKey_ &&
           registry.SetValue(journalKey_->get(), JournalDigestValue, RegString, text.c_str(),
                             static_cast<std::uint32_t>(text.size() + 1));
}

bool RollbackJournal::JournalMissingFolders(const std::string& folder, std::size_t start) {
    if (!journal_) return true;
    // The folders CreateFolderPath is about to make.
    for (std::size_t at = folder.find('\\', start < 1 ? 1 : start); at != std::string::npos;
         at = folder.find('\\', at + 1)) {
        const std::string prefix = folder.substr(0, at);
        if (prefix.empty() || prefix.back() == ':') continue;
        if (!context_.ports.fileSystem.Examine(prefix).Exists() && !Write(JournalLine({"Folder", prefix}))) {
            return false;
        }
    }
    return true;
}

void RollbackJournal::Close() {
    FileSystemPort& files = context_.ports.fileSystem;
    RegistryPort& registry = context_.ports.system.Registry();
    const std::string& product = context_.settings.productName;
    for (KeptFile& kept : kept_) kept.held.reset();
    if (!journal_) {
        journalKey_.reset();
        if (!keepFolder_.empty()) DeleteFolderTree(files, keepFolder_);
        // A journal that failed to be written is no journal to replay.
        if (!journalPath_.empty()) {
            RegistryDeleteKeyTreeAndEmptyParents(registry, HkeyLocalMachine, InstallJournalKeyPath(product),
                                                 SuiteRegistryKey);
        }
        journalPath_.clear();
        return;
    }
    if (leftOver_.empty()) {
        journal_.reset();
        journalKey_.reset();
        DeleteFolderTree(files, keepFolder_);
        files.RemoveFolder(WithoutTrailingBackslash(ParentFolder(keepFolder_)));
        RegistryDeleteKeyTreeAndEmptyParents(registry, HkeyLocalMachine, InstallJournalKeyPath(product),
                                             SuiteRegistryKey);
        journalPath_.clear();
        return;
    }
    // Only what another program held open through the whole rollback stays,
    // with the folders made for it that are still there.
    InstallJournal rest;
    rest.productName = product;
    rest.installFolder = context_.state.directories.installDir;
    rest.files = leftOver_;
    for (auto folder = ownWrites_.createdFolders.rbegin(); folder != ownWrites_.createdFolders.rend(); ++folder) {
        if (files.Examine(*folder).IsFolder()) rest.folders.push_back(*folder);
    }
    rest.removalAtRestart = true;
    const std::string bytes = FormatInstallJournal(rest);
    journal_.reset();
    for (const KeptFile& kept : kept_) files.RemoveFile(kept.copy);
    journalKey_.reset();
    RewriteInstallJournal(context_.ports.files, registry, product, journalPath_, bytes);
    journalPath_.clear();
}

// ---- What this run creates -------------------------------------------------

void RollbackJournal::RecordFile(const std::string& path, bool journaled) {
    if (!journaled && !IsRecorded(ownWrites_, path) && !Write(JournalLine({"File", path}))) return;
    RecordInstalledFile(record_, path);
    RecordInstalledFile(ownWrites_, path);
}

bool RollbackJournal::CreateFolders(const std::string& folder, std::size_t start) {
    if (!JournalMissingFolders(folder, start)) return false;
    FileSystemPort& files = context_.ports.fileSystem;
    // The installation folder, and each folder made on the way to it, has
    // the rights of Program Files from its creation on: it is never open to
    // every user as a folder outside Program Files would be. What is made
    // below it inherits them.
    const std::size_t created = CreateFolderPath(record_, files, folder, start, context_.state.directories.installDir);
    // The folders just created are the first ones of the list.
    const auto begin = record_.createdFolders.begin();
    ownWrites_.createdFolders.insert(ownWrites_.createdFolders.begin(), begin,
                                     begin + static_cast<std::ptrdiff_t>(created));
    return true;
}

bool RollbackJournal::StartNewFile(const std::string& path) { return Write(JournalLine({"File", path})); }

void RollbackJournal::PartialFileLeft(const std::string& path) { writing_ = path; }

void RollbackJournal::NewFileWritten() { writing_.clear(); }

// ---- Replaced files, kept aside ------------------------------------------

bool RollbackJournal::KeepAside(const std::string& path) {
    FileSystemPort& files = context_.ports.fileSystem;
    if (!files.Examine(path).IsFile()) return true;   // missing, or a folder
    if (IsRecorded(ownWrites_, path)) return true;    // written by this run: nothing earlier to keep
    for (const KeptFile& kept : kept_) {
        if (EqualIgnoringCase(kept.original, path)) return true;
    }
    if (keepFolder_.empty()) keepFolder_ = CreateTempDirectory(context_.ports.system, context_.ports.fileSystem);
    KeptFile kept;
    kept.original = path;
    kept.copy = keepFolder_.empty() ? std::string() : keepFolder_ + std::to_string(kept_.size() + 1);
    kept.date = files.GetFileDate(path);
    kept.attributes = files.FileAttributeBits(path);
    // A file that could not be put back whole must not be replaced.
    std::string digest;
    if (kept.copy.empty() || !CopyIntoHeldFile(context_.ports.files, path, kept.copy, kept.held, digest) ||
        kept.held == nullptr) {
        kept.held.reset();
        if (!kept.copy.empty()) files.RemoveFile(kept.copy);
        errors_.ReportFatalError(static_cast<int>(PackError::CannotCreate), path);
        return false;
    }
    if (!Write(JournalKeptLine(KeptJournalFile{kept.original, kept.copy, kept.date, kept.attributes, digest}))) {
        return false;
    }
    kept_.push_back(std::move(kept));
    return true;
}

void RollbackJournal::RestoreKeptFiles() {
    FileSystemPort& files = context_.ports.fileSystem;
    for (KeptFile& kept : kept_) {
        // From the held copy, which nobody could change meanwhile.
        files.SetFileAttributeBits(kept.original, 0);
        if (!kept.held || !kept.held->Rewind()) continue;
        std::unique_ptr<PortFile> out = context_.ports.files.CreateForWriting(kept.original);
        if (!out) continue;
        CopyFileBytes(*kept.held, *out);
        out.reset();
        files.SetFileDate(kept.original, kept.date);
        files.SetFileAttributeBits(kept.original, kept.attributes);
    }
}

void RollbackJournal::Discard() {
    Close();   // closes the copies, so that their folder can go
    keepFolder_.clear();
    kept_.clear();
}

// ---- Registry keys, as they were before ------------------------------------

void RollbackJournal::SaveRegistration(const std::string& key) {
    if (registrationSaved_) return;
    savedRegistration_ =
        SaveRegistryKey(context_.ports.system.Registry(), key, RegistrationValueNames(context_.settings));
    registrationSaved_ = true;
}

const SavedRegistryKey* RollbackJournal::SavedRegistration() const {
    return registrationSaved_ ? &savedRegistration_ : nullptr;
}

bool RollbackJournal::SaveLogDigestKey(const std::string& longPath) {
    if (digestSaved_) return true;
    savedDigest_ = SaveRegistryKey(context_.ports.system.Registry(), LogDigestKeyPath(longPath),
                                   {LogPathValue, LogDigestValue});
    digestSaved_ = true;
    return Write(JournalKeyLine(savedDigest_));
}

// ---- The rollback ----------------------------------------------------------

bool RollbackJournal::DeleteInstalledFile(const std::string& path) {
    FileSystemPort& files = context_.ports.fileSystem;
    ClockPort& clock = context_.ports.clock;
    return DeleteWithRetry(
        clock, [&] { return files.RemoveFile(path) ? DeleteAttempt::Deleted : DeleteAttempt::Failed; },
        [&] { return !files.Examine(path).Exists(); }, [&] { files.SetFileAttributeBits(path, 0); });
}

void RollbackJournal::Rollback() {
    if (rolledBack_) return;
    rolledBack_ = true;
    // After a completed installation the journal said to leave it; from now
    // on it is to be undone. (Nothing to do when the journal cannot say so.)
    if (journal_) {
        const std::string line = JournalLine({"Rollback"});
        if (journal_->Write(reinterpret_cast<const unsigned char*>(line.data()), line.size()) != line.size()) {
            journal_.reset();
        } else {
            journal_->Flush();
        }
    }
    FileSystemPort& files = context_.ports.fileSystem;
    const SetupSettings& settings = context_.settings;

    // First the file a failure left half written, so that its folder can go.
    // A file held open elsewhere through all the retries is left to the next
    // run (through the journal) and to the next restart.
    auto remove = [&](const std::string& path) {
        if (DeleteInstalledFile(path)) return;
        for (const KeptFile& kept : kept_) {
            if (EqualIgnoringCase(kept.original, path)) return;   // its earlier self is written back below
        }
        files.ScheduleRemovalAtRestart(path);
        leftOver_.push_back(path);
    };
    if (!writing_.empty() && !IsRecorded(ownWrites_, writing_)) remove(writing_);
    for (const std::string& path : ownWrites_.installedFiles) remove(path);
    RestoreKeptFiles();

    for (const std::string& folder : ownWrites_.createdFolders) {
        if (IsFolderEmpty(files, folder) ||
            context_.ports.ui.AskYesNo(settings.productName, FolderQuestionText(context_.Texts().folderQuestion, folder))) {
            DeleteFolderTree(files, folder);
        }
    }

    if (settings.createUninstaller != 0) {
        RegistryPort& registry = context_.ports.system.Registry();
        // Nothing of this run can be under a key before it was looked at.
        if (registrationSaved_) RestoreRegistryKey(registry, savedRegistration_);
        if (digestSaved_) RestoreRegistryKey(registry, savedDigest_);
    }

    // A component's temporary folder is nobody else's; it would stay behind
    // in the user's temporary folder.
    std::string& tempFolder = context_.state.directories.tempDir;
    if (!tempFolder.empty()) {
        DeleteFolderTree(files, tempFolder);
        tempFolder.clear();
    }
    Discard();
}

}  // namespace suite
