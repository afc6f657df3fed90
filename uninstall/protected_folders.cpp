/*
 * Tells which folders a removal must leave alone. Paths are first split into a root and a list of
 * names, so that two spellings of one folder compare equal and "c:\app" is not taken to hold
 * "c:\apple". Add and AddTree fill the lists, and Guard compares a candidate with them, so they
 * must be filled before it is asked.
 */
#include "uninstall/protected_folders.h"

#include "common/log_digest.h"
#include "common/text.h"

namespace suite {

// A folder lies within itself, which Guard relies on to protect the listed folders themselves.
bool LiesWithin(const ComparablePath& inner, const ComparablePath& outer) {
    if (inner.root != outer.root || inner.names.size() < outer.names.size()) return false;
    for (std::size_t i = 0; i < outer.names.size(); ++i) {
        if (inner.names[i] != outer.names[i]) return false;
    }
    return true;
}

ComparablePath MakeComparable(const std::string& path) {
    std::string text = ComparableLogPath(path);

    ComparablePath result;
    std::size_t i = 0;
    // The long-path prefixes name the same folders.
    if (text.compare(0, 8, "\\\\?\\unc\\") == 0) {
        text = "\\\\" + text.substr(8);
    } else if (text.compare(0, 4, "\\\\?\\") == 0 || text.compare(0, 4, "\\\\.\\") == 0) {
        // Without the prefix, "\\?\c:\a" continues as "c:\a" and gets the drive as its root.
        text = text.substr(4);
    }
    if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':') {
        result.root = text.substr(0, 2);
        i = 2;
    } else if (text.compare(0, 2, "\\\\") == 0) {
        // \\server\share is the root of a share.
        std::size_t serverEnd = text.find('\\', 2);
        std::size_t shareEnd = serverEnd == std::string::npos ? std::string::npos : text.find('\\', serverEnd + 1);
        // A path that ends after the server or share is all root and has no names.
        result.root = text.substr(0, shareEnd);
        i = shareEnd == std::string::npos ? text.size() : shareEnd;
    } else if (!text.empty() && text[0] == '\\') {
        result.root = "\\";
    }

    while (i < text.size()) {
        while (i < text.size() && text[i] == '\\') ++i;
        std::size_t end = text.find('\\', i);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(i, end - i);
        i = end;
        // Checked before the dots are trimmed, which would make ".." vanish: "c:\a\..\b" gives the
        // single name "b". At the root there is nothing to step out of.
        if (name == "..") {
            if (!result.names.empty()) result.names.pop_back();
            continue;
        }
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
        if (!name.empty()) result.names.push_back(std::move(name));
    }
    return result;
}

void ProtectedFolders::Add(const std::string& folder) {
    if (folder.empty()) return;
    ComparablePath comparable = MakeComparable(folder);
    if (!comparable.root.empty()) folders_.push_back(std::move(comparable));
}

void ProtectedFolders::AddTree(const std::string& folder) {
    if (folder.empty()) return;
    ComparablePath comparable = MakeComparable(folder);
    // A root is never deleted anyway; as a tree it would hold everything.
    if (comparable.root.empty() || comparable.names.empty()) return;
    // Listed in both: the tree's own folder is never deleted, while those inside it may go when
    // empty.
    folders_.push_back(comparable);
    trees_.push_back(std::move(comparable));
}

FolderGuard ProtectedFolders::Guard(const std::string& path) const {
    const ComparablePath candidate = MakeComparable(path);
    if (candidate.root.empty()) return FolderGuard::Free;
    if (candidate.names.empty()) return FolderGuard::Never;  // a drive, share or current-drive root
    for (const ComparablePath& folder : folders_) {
        // The candidate is a protected folder or holds one, so deleting it would take that folder
        // along. Tested before the trees, because the stricter answer must win.
        if (LiesWithin(folder, candidate)) return FolderGuard::Never;
    }
    for (const ComparablePath& tree : trees_) {
        if (LiesWithin(candidate, tree)) return FolderGuard::OnlyWhenEmpty;
    }
    return FolderGuard::Free;
}

}  // namespace suite
