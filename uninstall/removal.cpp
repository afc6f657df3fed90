#include "removal.h"

namespace suite {
namespace {

bool IsProtected(const std::string& folder, const ProtectedFolders& protectedFolders, RemovalPort& port) {
    for (const std::string& form : port.PathForms(folder)) {
        if (protectedFolders.Contains(form)) return true;
    }
    return false;
}

}  // namespace

bool RemoveFileWithRetry(const std::string& path, RemovalPort& port) {
    const std::uint32_t start = port.Milliseconds();
    for (;;) {
        if (port.RemoveFile(path)) return true;
        if (port.FileSize(path) == -1) return true;
        // Cleared attributes let a read-only file go on the next attempt.
        port.SetFileAttributeBits(path, 0);
        port.Pause(FileRetryPauseMs);
        // Unsigned difference: correct across a wrap of the clock.
        if (port.Milliseconds() - start > FileRetryMs) return false;
    }
}

std::string FolderQuestionText(const std::string& question, const std::string& folder) {
    return question + "\n" + folder;
}

void RemoveInstalledItems(const RemovalJob& job, const ProtectedFolders& protectedFolders, RemovalPort& port) {
    for (const std::string& file : job.files) {
        const bool removed = RemoveFileWithRetry(file, port);
        port.AddProgressLine(removed ? file : NotRemovedPrefix + file);
    }
    port.AddProgressLine(SectionSeparatorLine);
    for (const std::string& folder : job.folders) {
        const std::string line = folder + "\\";
        if (IsProtected(folder, protectedFolders, port)) {
            port.AddProgressLine(NotRemovedPrefix + line);
            continue;
        }
        if (!port.IsFolderEmpty(folder) && job.askFolders != 0 &&
            !port.AskYesNo(job.productName, FolderQuestionText(job.folderQuestion, folder))) {
            continue;
        }
        port.DeleteFolderTree(folder);
        port.AddProgressLine(line);
    }
}

}  // namespace suite
