#include "common/file_operations.h"

#include "common/path_names.h"
#include "common/text.h"

#include <vector>

namespace suite {
namespace {

bool IsSelfOrParent(const std::string& name) { return name == "." || name == ".."; }

// Read-only links are rare; their mark is cleared only when plain removal
// fails, so that a system that applied the change to the target would do so
// at most for such a link.
void RemoveLink(FileSystemPort& files, const std::string& path, bool isFolder) {
    auto remove = [&] { return isFolder ? files.RemoveFolder(path) : files.RemoveFile(path); };
    if (remove()) return;
    files.SetFileAttributeBits(path, 0);
    remove();
}

void DeleteContents(FileSystemPort& files, const std::string& folder, int depth) {
    // Deeper than any path the system can name: a loop of some kind.
    constexpr int MaxDepth = 128;
    if (depth > MaxDepth) return;
    std::vector<FolderEntry> entries;
    if (!files.ListFolder(folder + "\\*.*", entries)) return;
    for (const FolderEntry& entry : entries) {
        if (IsSelfOrParent(entry.name)) continue;
        const std::string path = folder + "\\" + entry.name;
        if (entry.isLink) {
            RemoveLink(files, path, entry.isFolder);
        } else if (entry.isFolder) {
            DeleteContents(files, path, depth + 1);
            files.SetFileAttributeBits(path, 0);
            files.RemoveFolder(path);
        } else {
            files.SetFileAttributeBits(path, 0);
            files.RemoveFile(path);
        }
    }
}

}  // namespace

bool IsFolderEmpty(FileSystemPort& files, const std::string& folder) {
    const std::string pattern = EndingInBackslash(folder);
    std::vector<FolderEntry> entries;
    if (!files.ListFolder(pattern + "*.*", entries)) return false;
    for (const FolderEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] != '.') return false;
    }
    return true;
}

bool DeleteFolderTree(FileSystemPort& files, const std::string& folder) {
    const std::string path = WithoutTrailingBackslash(folder);
    if (path.empty()) return false;
    if (files.IsLink(path)) {
        RemoveLink(files, path, true);
    } else {
        DeleteContents(files, path, 0);
        files.SetFileAttributeBits(path, 0);
        files.RemoveFolder(path);
    }
    return !files.Examine(path).Exists();
}

bool PathPassesThroughLink(FileSystemPort& files, const std::string& base, const std::string& path) {
    // The root: "C:\", or "\\server\share\"; nothing above it is ours to judge.
    std::size_t start = 0;
    if (!base.empty() && path.size() > base.size() && StartsWithIgnoringCase(path, base)) {
        start = base.size();
    } else if (path.size() >= 2 && path[1] == ':') {
        start = 3;
    } else if (path.compare(0, 2, "\\\\") == 0) {
        const std::size_t share = path.find('\\', 2);
        const std::size_t afterShare = share == std::string::npos ? std::string::npos : path.find('\\', share + 1);
        if (afterShare == std::string::npos) return false;
        start = afterShare + 1;
    }
    for (std::size_t end = path.find('\\', start);; end = path.find('\\', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (prefix.size() >= start && !prefix.empty() && prefix.back() != '\\') {
            // A link first: one whose target is missing still leads elsewhere.
            if (files.IsLink(prefix)) return true;
            if (!files.Examine(prefix).Exists()) return false;   // nothing further down exists
        }
        if (end == std::string::npos) return false;
    }
}
}  // namespace suite
