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

#include "common/win32/unique_handle.h"
#include "uninstall/removal.h"

namespace suite {

// The path in the system's long form ("\\?\C:\..." or "\\?\UNC\..."), wide,
// so that paths longer than MAX_PATH work too. The path must be a plain
// absolute path.
std::wstring LongWidePath(const std::string& path);

// True when the system reports the path itself as a link (a reparse point).
bool IsLinkByName(const std::string& path);

// The folders from the first one below the root to the parent of the path,
// each opened and held. Broken when one is missing or is a link, unless the
// link is one of the system's own folders (Wine links the desktop and the
// documents to the Linux home folder).
class HeldFolders {
public:
    enum class Outcome { Held, Missing, Link };
    // systemLinks: ComparableLogPath forms of the system's folders that are
    // links; it must outlive the object.
    explicit HeldFolders(const std::set<std::string>& systemLinks) : systemLinks_(&systemLinks) {}
    // Holds the folders on the way to path. Those held for the previous path
    // that are on this one's way too stay held (consecutive files of one
    // folder cost no further opening, nor do folders of one tree the shared
    // folders above them): held all along, none of them can have been
    // renamed or swapped for a link on Windows, and every folder opened
    // below one of them must lie directly in it where the system tells,
    // which a folder reached through a link put on the way since does not.
    // The path's own last component is never held.
    Outcome Hold(const std::string& path);
    // Lets every folder go: a held folder cannot be removed, by this
    // process either.
    void Release();
    // Where the system reached the path's folder, links resolved, in lower
    // case; "" for an item directly in a root or where the system cannot tell.
    const std::wstring& ParentFinalPath() const { return parentFinal_; }

private:
    struct Held {
        std::string path;    // as named on the way
        UniqueFile handle;
        std::wstring final;  // FinalPathOf the handle
        bool isLink;         // one of the system's own folders that are links
    };
    const std::set<std::string>* systemLinks_;
    std::vector<Held> folders_;
    std::string heldParent_;  // the folder the held chain ends in, "" when none
    std::wstring parentFinal_;
};

// The removal's file operations, each through held folders: one chain of
// them for all, which follows the paths worked on.
class LinkSafeFiles {
public:
    explicit LinkSafeFiles(std::set<std::string> systemLinks)
        : systemLinks_(std::move(systemLinks)), held_(systemLinks_) {}
    LinkSafeFiles(const LinkSafeFiles&) = delete;
    LinkSafeFiles& operator=(const LinkSafeFiles&) = delete;

    // Deletes a file.
    DeleteAttempt RemoveFile(const std::string& path);
    // Renames a file, never a link, to newPath (on the same volume) and takes
    // its read-only mark off; a file whose deletion the system refuses
    // because a program runs from it can still be renamed. False when it
    // cannot (another volume, a link on the way).
    bool MoveAside(const std::string& path, const std::string& newPath);
    bool SetAttributes(const std::string& path, DWORD attributes);
    // Removes the folder when it is empty, or the link when it is one.
    void RemoveEmptyFolder(const std::string& folder);
    // Every folder of the tree without files, deepest first, then the folder
    // itself when it is empty; links inside are left alone.
    void RemoveEmptyFolders(const std::string& folder);
    // The forced recursive delete: links inside are removed as links; every
    // file whose ComparableLogPath is in keep stays, with the folders above it.
    void DeleteTree(const std::string& folder, const std::set<std::string>& keep);
    // Every file of the folder (with wholeTree, of its tree) whose name passes
    // IsUninstallLogName.
    std::vector<std::string> FindUninstallLogs(const std::string& folder, bool wholeTree);

private:
    const std::set<std::string> systemLinks_;
    HeldFolders held_;
};

PathState StateOfPath(const std::string& path);

}  // namespace suite
