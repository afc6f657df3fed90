#include "setup/entry_installer.h"

#include "common/date_value.h"
#include "common/directories.h"
#include "common/file_operations.h"
#include "common/path_names.h"
#include "common/text.h"
#include "setup/wizard_pages.h"

namespace suite {
namespace {

constexpr const char* Gap = "   ";
// The archive bit alone: what the system gives every file it creates.
constexpr std::uint32_t NewFileAttributes = 0x20;

}  // namespace

EntryInstaller::EntryInstaller(const InstallContext& context, PackReader& reader, RollbackJournal& journal,
                               FatalErrorReport& errors)
    : context_(context),
      reader_(reader),
      journal_(journal),
      errors_(errors),
      bounds_([&ui = context.ports.ui](const std::string& root, std::uint64_t& freeBytes) {
          return ui.FreeSpaceOf(root, freeBytes);
      }) {}

void EntryInstaller::InstallFile(const std::string& path, std::int32_t date, std::uint32_t attributes,
                                 std::int32_t size) {
    FileSystemPort& files = context_.ports.fileSystem;
    RunState& state = context_.state;
    // The reader holds the entry to the size its field tells, so what is
    // counted here is what it can write.
    const auto bytes = static_cast<std::uint32_t>(size);
    if (!Admit(bounds_.CountEntry(bytes), path)) return;
    PathInfo existing;
    if (!PrepareFolderOf(path, existing)) return;

    bool write = true;
    const bool existed = existing.Exists();
    if (existed) {
        const std::int32_t existingDate = files.GetFileDate(path);
        switch (OverwriteRule(state.currentOverwriteMode, date, size, existingDate, existing)) {
        case OverwriteAction::Keep: write = false; break;
        case OverwriteAction::Replace: write = true; break;
        case OverwriteAction::Ask:
            switch (ResolveAsk(answers_)) {
            case OverwriteAction::Keep: write = false; break;
            case OverwriteAction::Replace: write = true; break;
            case OverwriteAction::Ask: write = AskOverwrite(path, date, size, existingDate, existing); break;
            }
            break;
        }
        if (write) {
            // A replaced file gives its room to the new one.
            const std::uint64_t room = existing.IsFile() ? existing.size : 0;
            if (!Admit(bounds_.Reserve(path, bytes > room ? bytes - room : 0), path)) return;
            // Only a file the record will list is deleted by a rollback, so
            // only such a file needs its earlier self back.
            if (state.directories.tempDir.empty() && !journal_.KeepAside(path)) return;
            files.SetFileAttributeBits(path, 0);
        }
    } else if (!Admit(bounds_.Reserve(path, bytes), path) || !journal_.StartNewFile(path)) {
        return;
    }

    if (write) {
        bool dated = false;
        if (!reader_.ExtractDatedPackEntry(path, date, dated)) {
            // The reader removes what it wrote; what it could not remove,
            // the rollback tries again.
            if (!existed && reader_.PartialFileLeft()) journal_.PartialFileLeft(path);
            ShowFatalError(path);
            if (errors_.Ended()) return;
        }
        journal_.NewFileWritten();
        if (!dated) files.SetFileDate(path, date);
        // Last, so that a read-only mark cannot stop the date.
        if (existed || attributes != NewFileAttributes) files.SetFileAttributeBits(path, attributes);
        if (state.directories.tempDir.empty()) {
            journal_.RecordFile(path, !existed);
            writtenBytes_ += bytes;
        }
        context_.ports.ui.AppendProgressLine(path);
    } else if (!reader_.SkipPackBlock()) {
        ShowFatalError(path);
    }
}

bool EntryInstaller::AskOverwrite(const std::string& path, std::int32_t date, std::int32_t size,
                                  std::int32_t existingDate, const PathInfo& existing) {
    const LanguageTexts& texts = context_.Texts();
    const std::string name = FilePart(path);
    OverwriteQuestion question;
    question.title = context_.settings.productName;
    question.overwriteText = texts.overwriteText;
    question.existingFileLabel = texts.existingFileLabel;
    question.existingFile = name + Gap + SizeText(static_cast<std::int32_t>(existing.size)) + Gap +
                            FormatDate(OverwriteDateMask, existingDate);
    question.newFileLabel = texts.newFileLabel;
    question.newFile = name + Gap + SizeText(size) + Gap + FormatDate(OverwriteDateMask, date);
    question.yesText = texts.overwriteYesText;
    question.yesAllText = texts.overwriteYesAllText;
    question.noText = texts.overwriteNoText;
    question.noAllText = texts.overwriteNoAllText;
    question.cancelText = texts.cancelText;

    const OverwriteAnswer answer = context_.ports.ui.AskOverwrite(question);
    if (answer == OverwriteAnswer::Cancel) context_.state.quitRequest = QuitRequest::CancelRequested;
    return ApplyOverwriteAnswer(answer, answers_);
}

bool EntryInstaller::RefuseLink(const std::string& path, const std::string& base) {
    std::string below = base;
    if (below.empty()) {
        const std::string& installFolder = context_.state.directories.installDir;
        const bool inInstallFolder = installFolder.size() > 1 && path.size() > installFolder.size() &&
                                     StartsWithIgnoringCase(path, installFolder);
        // The installation folder itself may have been planted as a link.
        below = inInstallFolder ? ParentFolder(installFolder) : context_.state.destinationFolder;
    }
    if (!PathPassesThroughLink(context_.ports.fileSystem, below, path)) return true;
    errors_.ReportFatalError(static_cast<int>(PackError::CannotCreate), path);
    return false;
}

bool EntryInstaller::PrepareFolderOf(const std::string& path, PathInfo& existing) {
    // A bound on the handles held; past it the checks start over.
    constexpr std::size_t MaxHeldFolders = 1024;
    FileSystemPort& files = context_.ports.fileSystem;
    const std::string folder = FolderPart(path);
    // Queries of the name alone: listing the folder would cost the system
    // a handle for every file.
    if (preparedFolders_.count(folder) != 0) {
        // A name the system does not know is no link either (both queries
        // read the same attributes), so a new file costs one query.
        existing = files.Examine(path);
        if (!existing.Exists() || !files.IsLink(path)) return true;
        errors_.ReportFatalError(static_cast<int>(PackError::CannotCreate), path);
        return false;
    }
    if (heldFolders_.size() >= MaxHeldFolders) ForgetPreparedFolders();
    // Below a prepared folder only the rest of the way is looked at.
    std::string parent = ParentFolder(folder);
    if (preparedFolders_.count(parent) == 0) parent.clear();
    const std::size_t start = parent.empty() ? 1 : parent.size();
    if (!RefuseLink(path, parent) || !journal_.CreateFolders(folder, start)) return false;
    std::unique_ptr<HeldFolder> hold = files.HoldFolder(folder);
    if (hold) {
        // Checked once more now that it is held: it was open to a swap before.
        if (!RefuseLink(path, parent)) return false;
        heldFolders_.push_back(std::move(hold));
        for (std::size_t at = folder.find('\\'); at != std::string::npos; at = folder.find('\\', at + 1)) {
            preparedFolders_.insert(folder.substr(0, at + 1));
        }
    }  // else not held: checked again for the next file
    existing = files.Examine(path);
    return true;
}

void EntryInstaller::ForgetPreparedFolders() {
    preparedFolders_.clear();
    heldFolders_.clear();
}

void EntryInstaller::ShowFatalError(const std::string& path) {
    errors_.ReportFatalError(static_cast<int>(reader_.LastPackError()), path);
}

bool EntryInstaller::Admit(PackError error, const std::string& path) {
    if (error == PackError::None) return true;
    errors_.ReportFatalError(static_cast<int>(error), path);
    return false;
}

}  // namespace suite
