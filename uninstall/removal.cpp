#include "uninstall/removal.h"

#include <map>

#include "common/file_operations.h"
#include "common/log_digest.h"
#include "common/path_names.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "uninstall/folder_order.h"

namespace suite {
namespace {

FolderGuard GuardOf(const std::string& folder, const ProtectedFolders& protectedFolders, RemovalPort& port) {
    FolderGuard strongest = FolderGuard::Free;
    for (const std::string& form : port.PathForms(folder)) {
        const FolderGuard guard = protectedFolders.Guard(form);
        if (guard == FolderGuard::Never) return guard;
        if (guard == FolderGuard::OnlyWhenEmpty) strongest = guard;
    }
    return strongest;
}

// What another product's log keeps: the log, its uninstaller and, when the
// log is whole, the files it lists. Lists of a log that is not whole are not
// taken; its own two files still are.
void AddKeptByLogs(const std::vector<std::string>& logs, const std::string& ownLogPath, RemovalPort& port,
                   std::set<std::string>& keep) {
    const std::string own = ComparableLogPath(ownLogPath);
    for (const std::string& log : logs) {
        if (ComparableLogPath(log) == own) continue;
        keep.insert(ComparableLogPath(log));
        keep.insert(ComparableLogPath(log.substr(0, log.size() - 4) + ".exe"));
        std::string bytes;
        if (!port.ReadSmallFile(log, bytes) || CheckUninstallLogForm(bytes) != LogForm::Whole) continue;
        for (const std::string& file : ParseUninstallLog(bytes, true).files) keep.insert(ComparableLogPath(file));
    }
}

// What the logs lying directly in the folders above a folder keep (the
// installation folders of other products), each folder above listed once
// per removal: the folders of a log share them, and a recursive delete never
// takes another product's log from them.
class KeptByFoldersAbove {
public:
    KeptByFoldersAbove(const std::string& ownLogPath, RemovalPort& port) : ownLogPath_(ownLogPath), port_(port) {}

    void AddTo(const std::string& folder, std::set<std::string>& keep) {
        for (std::string above = FolderPart(folder); above.size() > 3; above = ParentFolder(above)) {
            auto known = keptIn_.find(above);
            if (known == keptIn_.end()) {
                std::set<std::string> kept;
                AddKeptByLogs(port_.FindUninstallLogs(WithoutTrailingBackslash(above), false), ownLogPath_, port_,
                              kept);
                known = keptIn_.emplace(above, std::move(kept)).first;
            }
            keep.insert(known->second.begin(), known->second.end());
        }
    }

private:
    const std::string& ownLogPath_;
    RemovalPort& port_;
    std::map<std::string, std::set<std::string>> keptIn_;
};

// Another product's log, its uninstaller and the files it lists: what a
// recursive delete of a folder that holds them must leave. Such a log lies
// in the folder's tree or in a folder above it (the other product's
// installation folder).
std::set<std::string> OtherProductsFiles(const std::string& folder, const std::string& ownLogPath,
                                         KeptByFoldersAbove& keptAbove, RemovalPort& port) {
    std::set<std::string> keep;
    AddKeptByLogs(port.FindUninstallLogs(folder, true), ownLogPath, port, keep);
    keptAbove.AddTo(folder, keep);
    return keep;
}

void ReportFolder(const std::string& folder, const RemovalPorts& ports) {
    const std::string line = folder + "\\";
    ports.ui.AddProgressLine(ports.files.StateOf(folder) == PathState::Missing ? line : NotRemovedPrefix + line);
}

}  // namespace

bool RemoveFileWithRetry(const std::string& path, RemovalPort& files, ClockPort& clock) {
    return DeleteWithRetry(
        clock, [&] { return files.RemoveFile(path); }, [&] { return files.StateOf(path) == PathState::Missing; },
        [&] { files.SetFileAttributeBits(path, 0); });
}

bool IsUninstallLogName(const std::string& fileName) {
    const std::string stem = UninstallerStem;
    return fileName.size() >= stem.size() + 4 && StartsWithIgnoringCase(fileName, stem) &&
           EndsWithIgnoringCase(fileName, ".inf");
}

void RemoveInstalledItems(const RemovalJob& job, const ProtectedFolders& protectedFolders, const RemovalPorts& ports) {
    RemovalPort& port = ports.files;
    for (const std::string& file : job.files) {
        const bool removed = RemoveFileWithRetry(file, port, ports.clock);
        ports.ui.AddProgressLine(removed ? file : NotRemovedPrefix + file);
    }
    ports.ui.AddProgressLine(SectionSeparatorLine);
    bool installFolderListed = false;
    const std::string installFolder = FolderPart(job.ownLogPath);
    KeptByFoldersAbove keptAbove(job.ownLogPath, port);
    for (const std::string& folder : OrderDeepestFirst(job.folders)) {
        if (!installFolder.empty() && EqualIgnoringCase(folder + "\\", installFolder)) installFolderListed = true;
        const FolderGuard guard = GuardOf(folder, protectedFolders, port);
        if (guard == FolderGuard::Never) {
            ports.ui.AddProgressLine(NotRemovedPrefix + folder + "\\");
            continue;
        }
        const bool empty = port.IsFolderEmpty(folder);
        if (guard == FolderGuard::OnlyWhenEmpty) {
            if (empty) port.RemoveEmptyFolder(folder);
            ReportFolder(folder, ports);
            continue;
        }
        if (!empty && job.askFolders != 0 &&
            !ports.ui.AskYesNo(job.productName, FolderQuestionText(job.folderQuestion, folder))) {
            continue;
        }
        port.DeleteFolderTree(folder, OtherProductsFiles(folder, job.ownLogPath, keptAbove, port));
        ReportFolder(folder, ports);
    }
    // A product installed into the folder of another may find it, and the
    // folders in it, left for that other product's sake; the last of them to
    // go takes along what no file holds any more.
    if (!installFolderListed && installFolder.size() > 1) {
        const std::string folder = WithoutTrailingBackslash(installFolder);
        if (port.StateOf(folder) == PathState::Present && GuardOf(folder, protectedFolders, port) != FolderGuard::Never) {
            port.RemoveEmptyFolders(folder);
            if (port.StateOf(folder) == PathState::Missing) ReportFolder(folder, ports);
        }
    }
}

}  // namespace suite
