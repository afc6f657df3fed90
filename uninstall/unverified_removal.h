#pragma once
// The removal a log without a digest may still ask for. Such a log was
// written by an installation made before digests, or by anyone who could
// write the installation folder since: it removes the product's own files and
// folders (those in the folder that holds the log) and shortcuts in the
// shell's shortcut folders, and nothing else. Every other line is shown as not
// removed ("-- " and the path) and left as it is.

#include <set>
#include <string>
#include <vector>

#include "common/file_system_port.h"
#include "common/system_port.h"
#include "uninstall/protected_folders.h"
#include "uninstall/removal.h"

namespace suite {

struct UnverifiedLogBounds {
    // The folder that holds the log, in each form the system gives for it.
    std::vector<std::string> logFolders;
    // The log and the uninstaller beside it: the product's wherever they lie.
    std::vector<std::string> ownFiles;
    // The folders shortcuts go to (ShortcutFolders): shortcut files (".lnk")
    // in them or below them, nothing else.
    std::vector<std::string> shortcutFolders;
};

// The bounds of the installation's log at installedLogPath, with the
// uninstaller named ownFileName beside it.
UnverifiedLogBounds BoundsOfLog(SystemPort& system, FileSystemPort& fileSystem, const std::string& installedLogPath,
                                const std::string& ownFileName);

struct LinesOutside {
    std::set<std::string> files;       // as the log spells them
    std::vector<std::string> folders;  // in log order
};

// The file and folder lines outside the bounds. A log folder that is a folder
// never deleted (a drive root, a system or shell folder, or one that holds
// such a folder) gives no files or folders of its own: the product's cannot be
// told from others' there.
LinesOutside FindLinesOutside(const RemovalJob& job, const UnverifiedLogBounds& bounds,
                              const ProtectedFolders& protectedFolders);

// RemoveInstalledItems within the bounds: a line outside them keeps its place
// in the progress list as not removed, a file without an attempt and a folder
// without a question, and nothing of it is touched.
void RemoveWithinBounds(const RemovalJob& job, const UnverifiedLogBounds& bounds,
                        const ProtectedFolders& protectedFolders, const RemovalPorts& ports);

}  // namespace suite
