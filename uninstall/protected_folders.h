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

class ProtectedFolders {
public:
    // Adds a folder that must survive, and with it every folder above it.
    // Empty texts (a folder the system could not name) are ignored.
    void Add(const std::string& folder);
    // Adds every folder directly inside parent (the profiles of all users,
    // when parent holds the current user's profile). Ignored for a root.
    void AddEveryChildOf(const std::string& parent);

    // True for a drive root, a share root, a folder added, a folder above one,
    // and, for AddEveryChildOf, any folder directly inside the parent.
    // A relative path is not judged here; the caller makes it absolute first.
    bool Contains(const std::string& path) const;

private:
    std::vector<ComparablePath> folders_;
    std::vector<ComparablePath> parents_;
};

}  // namespace suite
