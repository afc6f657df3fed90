#pragma once
// Folder operations shared by the installer and the uninstaller, over the
// file-system port.

#include <string>

#include "common/file_system_port.h"

namespace suite {

// True unless a listing of the folder with "*.*" finds an entry whose name
// does not begin with "."; false when the folder cannot be listed.
bool IsFolderEmpty(FileSystemPort& files, const std::string& folder);

// Deletes a folder with everything in it, clearing read-only marks before each
// file and folder is removed. A junction or symbolic link inside is removed
// as a link and its target left untouched; a folder that is itself a link is
// only unlinked. Failures are silent; true when the folder is gone.
bool DeleteFolderTree(FileSystemPort& files, const std::string& folder);

// True when an existing component of path below base is a link: a junction,
// a symbolic link or another reparse point, through which a write would land
// elsewhere. base is a folder ending in a backslash that path begins with, or
// "" for everything below the path's root (the drive, or the share of a UNC
// path); what lies above base is the user's or the system's own choice.
bool PathPassesThroughLink(FileSystemPort& files, const std::string& base, const std::string& path);

}  // namespace suite
