#include "uninstall/unverified_removal.h"

#include "common/directories.h"
#include "common/log_digest.h"
#include "common/path_names.h"
#include "common/text.h"

namespace suite {
namespace {

constexpr const char* ShortcutExtension = ".lnk";

std::vector<ComparablePath> Comparable(const std::vector<std::string>& paths) {
    std::vector<ComparablePath> comparable;
    for (const std::string& path : paths) {
        ComparablePath form = MakeComparable(path);
        if (!form.root.empty()) comparable.push_back(std::move(form));
    }
    return comparable;
}

bool LiesWithinAny(const ComparablePath& path, const std::vector<ComparablePath>& folders, bool strictlyInside) {
    for (const ComparablePath& folder : folders) {
        if (LiesWithin(path, folder) && (!strictlyInside || path.names.size() > folder.names.size())) return true;
    }
    return false;
}

bool IsShortcutFile(const ComparablePath& path) {
    return !path.names.empty() && EndsWithIgnoringCase(path.names.back(), ShortcutExtension);
}

// The removal's files, refusing each file line outside the bounds as a link on
// the way is refused: at once, with no attempt to delete it.
class BoundedFiles : public RemovalPort {
public:
    BoundedFiles(RemovalPort& files, const std::set<std::string>& outside) : files_(files), outside_(outside) {}

    DeleteAttempt RemoveFile(const std::string& path) override {
        return outside_.count(path) != 0 ? DeleteAttempt::Refused : files_.RemoveFile(path);
    }
    PathState StateOf(const std::string& path) override { return files_.StateOf(path); }
    void SetFileAttributeBits(const std::string& path, std::uint32_t bits) override {
        if (outside_.count(path) == 0) files_.SetFileAttributeBits(path, bits);
    }
    bool IsFolderEmpty(const std::string& folder) override { return files_.IsFolderEmpty(folder); }
    void RemoveEmptyFolder(const std::string& folder) override { files_.RemoveEmptyFolder(folder); }
    void RemoveEmptyFolders(const std::string& folder) override { files_.RemoveEmptyFolders(folder); }
    void DeleteFolderTree(const std::string& folder, const std::set<std::string>& keep) override {
        files_.DeleteFolderTree(folder, keep);
    }
    std::vector<std::string> FindUninstallLogs(const std::string& folder, bool wholeTree) override {
        return files_.FindUninstallLogs(folder, wholeTree);
    }
    bool ReadSmallFile(const std::string& path, std::string& bytes) override {
        return files_.ReadSmallFile(path, bytes);
    }
    std::vector<std::string> PathForms(const std::string& path) override { return files_.PathForms(path); }

private:
    RemovalPort& files_;
    const std::set<std::string>& outside_;
};

}  // namespace

UnverifiedLogBounds BoundsOfLog(SystemPort& system, FileSystemPort& fileSystem, const std::string& installedLogPath,
                                const std::string& ownFileName) {
    UnverifiedLogBounds bounds;
    const std::string folder = FolderPart(installedLogPath);
    const std::string folderPath = WithoutTrailingBackslash(folder);
    bounds.logFolders = {folder, CanonicalFilePath(fileSystem.FinalPath(folderPath), fileSystem.FullLongPath(folderPath))};
    bounds.ownFiles = {installedLogPath, folder + ownFileName};
    bounds.shortcutFolders = ShortcutFolders(system);
    return bounds;
}

LinesOutside FindLinesOutside(const RemovalJob& job, const UnverifiedLogBounds& bounds,
                              const ProtectedFolders& protectedFolders) {
    std::vector<std::string> productFolders;
    for (const std::string& folder : bounds.logFolders) {
        if (!folder.empty() && protectedFolders.Guard(folder) != FolderGuard::Never) productFolders.push_back(folder);
    }
    const std::vector<ComparablePath> trees = Comparable(productFolders);
    const std::vector<ComparablePath> shortcutFolders = Comparable(bounds.shortcutFolders);
    const std::vector<ComparablePath> ownFiles = Comparable(bounds.ownFiles);

    LinesOutside outside;
    for (const std::string& file : job.files) {
        const ComparablePath path = MakeComparable(file);
        bool inside = !path.root.empty() && LiesWithinAny(path, trees, true);
        inside = inside || (!path.root.empty() && IsShortcutFile(path) && LiesWithinAny(path, shortcutFolders, true));
        for (const ComparablePath& own : ownFiles) inside = inside || (path.root == own.root && path.names == own.names);
        if (!inside) outside.files.insert(file);
    }
    for (const std::string& folder : job.folders) {
        const ComparablePath path = MakeComparable(folder);
        if (path.root.empty() || !LiesWithinAny(path, trees, false)) outside.folders.push_back(folder);
    }
    return outside;
}

void RemoveWithinBounds(const RemovalJob& job, const UnverifiedLogBounds& bounds,
                        const ProtectedFolders& protectedFolders, const RemovalPorts& ports) {
    const LinesOutside outside = FindLinesOutside(job, bounds, protectedFolders);
    // A folder outside becomes one the guard never lets go, in every form
    // the engine judges it by: reported with "-- " in its place and never touched.
    ProtectedFolders narrowed = protectedFolders;
    for (const std::string& folder : outside.folders) {
        narrowed.Add(folder);
        for (const std::string& form : ports.files.PathForms(folder)) narrowed.Add(form);
    }
    BoundedFiles files(ports.files, outside.files);
    RemoveInstalledItems(job, narrowed, RemovalPorts{files, ports.ui, ports.clock});
}

}  // namespace suite
