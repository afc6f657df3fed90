// The engine: one pack entry onto disk, the overwrite question, the
// fatal-error report and the rollback.

#include <string>

#include "date_value.h"
#include "directories.h"
#include "file_operations.h"
#include "installation.h"
#include "registry.h"
#include "uninstall_log.h"
#include "wizard_pages.h"

namespace suite {
namespace {

constexpr std::uint32_t RetryPauseMs = 1000;
constexpr std::uint32_t RetryLimitMs = 5000;
constexpr const char* Gap = "   ";
// The archive bit alone: what the system gives every file it creates.
constexpr std::uint32_t NewFileAttributes = 0x20;

// Copies what is left of from into to; true when every byte was written.
bool CopyFileBytes(PortFile& from, PortFile& to) {
    unsigned char buffer[64 * 1024];
    for (std::size_t got; (got = from.Read(buffer, sizeof buffer)) != 0;) {
        if (to.Write(buffer, got) != got) return false;
    }
    return true;
}

// A copy of the file at from in a new held file at to; false unless it is whole.
bool CopyIntoHeldFile(FilePort& files, const std::string& from, const std::string& to,
                      std::unique_ptr<PortFile>& held) {
    std::unique_ptr<PortFile> source = files.OpenForReading(from);
    if (!source) return false;
    const std::uint64_t size = source->BytesLeft();
    held = files.CreateHeld(to);
    if (!held) return false;
    if (!CopyFileBytes(*source, *held) || !held->Flush()) return false;
    std::uint64_t copied = 0;
    if (!held->Rewind()) return false;
    unsigned char buffer[64 * 1024];
    for (std::size_t got; (got = held->Read(buffer, sizeof buffer)) != 0;) copied += got;
    return copied == size;
}

}  // namespace

const char* FatalErrorMessage(int code) { return PackErrorText(static_cast<PackError>(code)); }

std::string FatalErrorText(int code, const std::string& path) {
    const char* message = FatalErrorMessage(code);
    if (message == nullptr) return std::string();
    return std::string("Fatal Error!\n") + message + "\n" + path + "\nInstall aborted.";
}

void Installation::InstallFile(const std::string& path, std::int32_t date, std::uint32_t attributes,
                               std::int32_t size) {
    FileSystemPort& files = ports_.fileSystem;
    if (!PrepareFolderOf(path)) return;

    bool write = true;
    // A query of the name alone: listing the folder would cost the system
    // a handle for every file.
    const bool existed = files.FileSize(path) != PathMissing;
    if (existed) {
        const std::int32_t existingDate = files.GetFileDate(path);
        const std::int64_t existingSize = files.FileSize(path);
        switch (OverwriteRule(state_.currentOverwriteMode, date, size, existingDate, existingSize)) {
        case OverwriteAction::Keep: write = false; break;
        case OverwriteAction::Replace: write = true; break;
        case OverwriteAction::Ask:
            switch (ResolveAsk(answers_)) {
            case OverwriteAction::Keep: write = false; break;
            case OverwriteAction::Replace: write = true; break;
            case OverwriteAction::Ask: write = AskOverwrite(path, date, size, existingDate, existingSize); break;
            }
            break;
        }
        if (write) {
            // Only a file the record will list is deleted by a rollback, so
            // only such a file needs its earlier self back.
            if (state_.directories.tempDir.empty() && !KeepAside(path)) return;
            files.SetFileAttributeBits(path, 0);
        }
    } else {
        if (!Journal(JournalLine({"File", path}))) return;
    }

    if (write) {
        bool dated = false;
        if (!reader_.ExtractDatedPackEntry(path, date, dated)) {
            // The reader removes what it wrote; what it could not remove,
            // the rollback tries again.
            if (!existed && reader_.PartialFileLeft()) writing_ = path;
            ShowFatalError(path);
            if (ended_) return;
        }
        writing_.clear();
        if (!dated) files.SetFileDate(path, date);
        // Last, so that a read-only mark cannot stop the date.
        if (existed || attributes != NewFileAttributes) files.SetFileAttributeBits(path, attributes);
        if (state_.directories.tempDir.empty()) RecordFile(path, !existed);
        ports_.ui.AppendProgressLine(path);
    } else if (!reader_.SkipPackBlock()) {
        ShowFatalError(path);
    }
}

bool Installation::AskOverwrite(const std::string& path, std::int32_t date, std::int32_t size,
                                std::int32_t existingDate, std::int64_t existingSize) {
    const LanguageTexts& texts = Texts();
    const std::string name = FilePart(path);
    OverwriteQuestion question;
    question.title = settings_.productName;
    question.overwriteText = texts.overwriteText;
    question.existingFileLabel = texts.existingFileLabel;
    question.existingFile = name + Gap + SizeText(static_cast<std::int32_t>(existingSize)) + Gap +
                            FormatDate(OverwriteDateMask, existingDate);
    question.newFileLabel = texts.newFileLabel;
    question.newFile = name + Gap + SizeText(size) + Gap + FormatDate(OverwriteDateMask, date);
    question.yesText = texts.overwriteYesText;
    question.yesAllText = texts.overwriteYesAllText;
    question.noText = texts.overwriteNoText;
    question.noAllText = texts.overwriteNoAllText;
    question.cancelText = texts.cancelText;

    const OverwriteAnswer answer = ports_.ui.AskOverwrite(question);
    if (answer == OverwriteAnswer::Cancel) state_.quitRequest = CancelRequested;
    return ApplyOverwriteAnswer(answer, answers_);
}

bool Installation::RefuseLink(const std::string& path, const std::string& base) {
    std::string below = base;
    if (below.empty()) {
        const std::string& installFolder = state_.directories.installDir;
        const bool inInstallFolder = installFolder.size() > 1 && path.size() > installFolder.size() &&
                                     EqualIgnoringCase(path.substr(0, installFolder.size()), installFolder);
        // The installation folder itself may have been planted as a link.
        below = inInstallFolder ? FolderPart(installFolder.substr(0, installFolder.size() - 1)) : state_.destinationFolder;
    }
    if (!PathPassesThroughLink(ports_.fileSystem, below, path)) return true;
    ReportFatalError(static_cast<int>(PackError::CannotCreate), path);
    return false;
}

bool Installation::PrepareFolderOf(const std::string& path) {
    // A bound on the handles held; past it the checks start over.
    constexpr std::size_t MaxHeldFolders = 1024;
    const std::string folder = FolderPart(path);
    if (preparedFolders_.count(folder) != 0) {
        if (!ports_.fileSystem.IsLink(path)) return true;
        ReportFatalError(static_cast<int>(PackError::CannotCreate), path);
        return false;
    }
    if (heldFolders_.size() >= MaxHeldFolders) ForgetPreparedFolders();
    // Below a prepared folder only the rest of the way is looked at.
    std::string parent = folder.size() > 1 ? FolderPart(folder.substr(0, folder.size() - 1)) : std::string();
    if (preparedFolders_.count(parent) == 0) parent.clear();
    const std::size_t start = parent.empty() ? 1 : parent.size();
    if (!RefuseLink(path, parent) || !CreateFolders(folder, start)) return false;
    std::unique_ptr<HeldFolder> hold = ports_.fileSystem.HoldFolder(folder);
    if (!hold) return true;   // not held: checked again for the next file
    // Checked once more now that it is held: it was open to a swap before.
    if (!RefuseLink(path, parent)) return false;
    heldFolders_.push_back(std::move(hold));
    for (std::size_t at = folder.find('\\'); at != std::string::npos; at = folder.find('\\', at + 1)) {
        preparedFolders_.insert(folder.substr(0, at + 1));
    }
    return true;
}

void Installation::ForgetPreparedFolders() {
    preparedFolders_.clear();
    heldFolders_.clear();
}

void Installation::ShowFatalError(const std::string& path) {
    ReportFatalError(static_cast<int>(reader_.LastPackError()), path);
}

void Installation::ReportFatalError(int code, const std::string& path) {
    if (FatalErrorMessage(code) == nullptr) return;
    ports_.ui.ShowMessage(settings_.productName, FatalErrorText(code, path));
    RollbackInstallation();
    ended_ = true;
    ports_.ui.EndInstaller();
}

bool Installation::DeleteInstalledFile(const std::string& path) {
    FileSystemPort& files = ports_.fileSystem;
    ClockPort& clock = ports_.clock;
    const std::uint32_t start = clock.Milliseconds();
    for (;;) {
        if (files.RemoveFile(path) || files.FileSize(path) == PathMissing) return true;
        files.SetFileAttributeBits(path, 0);
        clock.Pause(RetryPauseMs);
        if (clock.Milliseconds() - start > RetryLimitMs) return false;
    }
}

void Installation::RollbackInstallation() {
    if (rolledBack_) return;
    rolledBack_ = true;
    ForgetPreparedFolders();   // their folders may have to go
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
    FileSystemPort& files = ports_.fileSystem;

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
            ports_.ui.AskYesNo(settings_.productName, Texts().folderQuestion + "\n" + folder)) {
            DeleteFolderTree(files, folder);
        }
    }

    if (settings_.createUninstaller != 0) {
        RegistryPort& registry = ports_.system.Registry();
        // Nothing of this run can be under a key before it was looked at.
        if (registrationSaved_) RestoreRegistryKey(registry, savedRegistration_);
        if (digestSaved_) RestoreRegistryKey(registry, savedDigest_);
    }

    // A component's temporary folder is nobody else's; it would stay behind
    // in the user's temporary folder.
    if (!state_.directories.tempDir.empty()) {
        DeleteFolderTree(files, state_.directories.tempDir);
        state_.directories.tempDir.clear();
    }
    DiscardKeptFiles();
}

// ---- Replaced files, kept aside ------------------------------------------

bool Installation::KeepAside(const std::string& path) {
    FileSystemPort& files = ports_.fileSystem;
    const std::int64_t size = files.FileSize(path);
    if (size < 0) return true;                        // missing, or a folder
    if (IsRecorded(ownWrites_, path)) return true;    // written by this run: nothing earlier to keep
    for (const KeptFile& kept : kept_) {
        if (EqualIgnoringCase(kept.original, path)) return true;
    }
    if (keepFolder_.empty()) keepFolder_ = CreatePrivateTempFolder();
    KeptFile kept;
    kept.original = path;
    kept.copy = keepFolder_.empty() ? std::string() : keepFolder_ + std::to_string(kept_.size() + 1);
    kept.date = files.GetFileDate(path);
    kept.attributes = files.FileAttributeBits(path);
    // A file that could not be put back whole must not be replaced.
    if (kept.copy.empty() || !CopyIntoHeldFile(ports_.files, path, kept.copy, kept.held) ||
        kept.held == nullptr) {
        kept.held.reset();
        if (!kept.copy.empty()) files.RemoveFile(kept.copy);
        ReportFatalError(static_cast<int>(PackError::CannotCreate), path);
        return false;
    }
    if (!Journal(JournalLine({"Kept", kept.original, kept.copy, std::to_string(static_cast<std::uint32_t>(kept.date)),
                              std::to_string(kept.attributes)}))) {
        return false;
    }
    kept_.push_back(std::move(kept));
    return true;
}

void Installation::RestoreKeptFiles() {
    FileSystemPort& files = ports_.fileSystem;
    for (KeptFile& kept : kept_) {
        // From the held copy, which nobody could change meanwhile.
        files.SetFileAttributeBits(kept.original, 0);
        if (!kept.held || !kept.held->Rewind()) continue;
        std::unique_ptr<PortFile> out = ports_.files.CreateForWriting(kept.original);
        if (!out) continue;
        CopyFileBytes(*kept.held, *out);
        out.reset();
        files.SetFileDate(kept.original, kept.date);
        files.SetFileAttributeBits(kept.original, kept.attributes);
    }
}

void Installation::DiscardKeptFiles() {
    CloseJournal();   // closes the copies, so that their folder can go
    keepFolder_.clear();
    kept_.clear();
}

std::string Installation::CreatePrivateTempFolder() {
    // The unique file reserves the name; the folder takes its place, and a
    // folder someone made there meanwhile is refused for a fresh name.
    constexpr int Attempts = 8;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const std::string name = CreateTempName(ports_.system);
        if (name.empty()) return std::string();
        ports_.system.RemoveFile(name);
        if (ports_.fileSystem.MakePrivateFolder(name)) return name + "\\";
    }
    return std::string();
}

// ---- The product's registration, as it was before ------------------------

std::string Installation::UninstallKey() const { return UninstallKeyPrefix + settings_.productName; }

void Installation::SaveRegistration() {
    if (registrationSaved_) return;
    savedRegistration_ = SaveRegistryKey(ports_.system.Registry(), UninstallKey(),
                                         {DisplayNameValue, UninstallStringValue});
    registrationSaved_ = true;
}

}  // namespace suite
