#pragma once
// Folders a log line must never have deleted recursively: the log is a text
// file that anyone with access to the installation folder can edit, and a
// folder line is handed to a forced, recursive delete.

#include <string>
#include <vector>

namespace suite {

// A path reduced for comparison: "/" read as "\", "." and ".." resolved, the
// trailing dots and spaces of each name dropped (the file system ignores
// them), ASCII letters in lower case, no trailing backslash. The root keeps
// its form: "c:", "\\server\share", or "\" for the root of the current drive;
// a relative path has an empty root.
struct ComparablePath {
    std::string root;
    std::vector<std::string> names;
};
ComparablePath MakeComparable(const std::string& path);
// True when inner is outer or lies in it.
bool LiesWithin(const ComparablePath& inner, const ComparablePath& outer);

// How far a folder line may be acted on.
enum class FolderGuard {
    Free,             // as the log says: recursively, with the folder question
    OnlyWhenEmpty,    // inside a system, program or user tree: removed only when empty
    Never,            // a root, a protected folder or a folder above one
};

class ProtectedFolders {
public:
    // Adds a folder that must survive, and with it every folder above it.
    // Empty texts (a folder the system could not name) are ignored.
    void Add(const std::string& folder);
    // Adds a folder that must survive, and whose folders below are removed
    // only when they are empty: another program's or another user's files
    // may be anywhere inside it.
    void AddTree(const std::string& folder);

    // Never for a drive root, a share root, a folder added, a folder above
    // one; OnlyWhenEmpty for a folder inside a tree; Free otherwise. A
    // relative path is not judged here (Free); the caller makes it absolute.
    FolderGuard Guard(const std::string& path) const;
    bool Contains(const std::string& path) const { return Guard(path) == FolderGuard::Never; }

private:
    std::vector<ComparablePath> folders_;
    std::vector<ComparablePath> trees_;
};

}  // namespace suite
