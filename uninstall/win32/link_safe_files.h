#pragma once
// Deleting by handle, never through a link. Every folder on the way to a
// path is opened without following reparse points and held, without delete
// sharing, for as long as the path is worked on: a folder that is a link
// refuses the path, and one held cannot be renamed or swapped for a link
// meanwhile. The last component is opened the same way, so that a link
// there is removed as a link and its target left alone.

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "removal.h"
#include "unique_handle.h"

namespace suite {

// The path in the system's long form ("\\?\C:\..." or "\\?\UNC\..."), wide,
// so that paths longer than MAX_PATH work too. The path must be a plain
// absolute path.
std::wstring LongWidePath(const std::string& path);

// The folders from the first one below the root to the parent of the path,
// each opened and held. Broken when one is missing or is a link.
class HeldFolders {
public:
    enum class Outcome { Held, Missing, Link };
    // Holds the folders on the way to path; those already held for the
    // previous path stay held when they are the same (consecutive files of
    // one folder cost no further opening).
    Outcome Hold(const std::string& path);
    // Lets every folder go: a held folder cannot be removed, by this
    // process either.
    void Release();

private:
    std::vector<UniqueFile> folders_;
    std::string heldParent_;  // the folder the held chain ends in, "" when none
};

// Deletes the file, its folders held through parents.
FileRemoval RemoveFileSafely(const std::string& path, HeldFolders& parents);
PathState StateOfPath(const std::string& path);
bool SetAttributesSafely(const std::string& path, DWORD attributes);
// Removes the folder when it is empty, or the link when it is one.
void RemoveEmptyFolderSafely(const std::string& folder);
// Every folder of the tree without files, deepest first, then the folder
// itself when it is empty; links inside are left alone.
void RemoveEmptyFoldersSafely(const std::string& folder);
// The forced recursive delete: links inside are removed as links; every
// file whose ComparableLogPath is in keep stays, with the folders above it.
void DeleteTreeSafely(const std::string& folder, const std::set<std::string>& keep);
// Every file of the folder (with wholeTree, of its tree) whose name passes
// IsUninstallLogName.
std::vector<std::string> FindUninstallLogsSafely(const std::string& folder, bool wholeTree);

}  // namespace suite
