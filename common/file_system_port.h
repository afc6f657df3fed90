#pragma once
// Files and folders as a port, for the installer's engine and the
// uninstaller's removal: the Win32 adapter makes the real calls, the tests
// keep a tree in memory. Names avoid the Win32 API's macro names
// (DeleteFile, CopyFile, CreateDirectory), which would rename them in the
// files that include <windows.h>.

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/path_info.h"

namespace suite {

struct FolderEntry {
    std::string name;
    bool isFolder = false;
    // A junction or symbolic link (a reparse point): removed as a link,
    // never descended into.
    bool isLink = false;
};

// An open folder that nobody can rename, delete or replace with a link
// while it is held.
class HeldFolder {
public:
    virtual ~HeldFolder() = default;
};

class FileSystemPort {
public:
    virtual ~FileSystemPort() = default;
    // The entries matching a pattern (a folder, a backslash, and a name that
    // may hold * and ?), "." and ".." included as the system lists them.
    // False when the listing cannot be started, which also means no match.
    virtual bool ListFolder(const std::string& pattern, std::vector<FolderEntry>& entries) = 0;
    // Missing for a missing path or an empty name, a folder, or a file with
    // its size.
    virtual PathInfo Examine(const std::string& path) = 0;
    // The attribute bits as SetFileAttributesA takes them; 0 clears
    // read-only, hidden and system.
    virtual bool SetFileAttributeBits(const std::string& path, std::uint32_t bits) = 0;
    // The read-only, hidden, system and archive bits; 0 when they cannot be read.
    virtual std::uint32_t FileAttributeBits(const std::string& path) {
        (void)path;
        return 0;
    }
    virtual bool RemoveFile(const std::string& path) = 0;
    virtual bool MakeFolder(const std::string& path) = 0;
    // Removes an empty folder, or a link to a folder without touching its target.
    virtual bool RemoveFolder(const std::string& path) = 0;
    virtual bool IsLink(const std::string& path) = 0;
    // Holds the folder itself (a link is not followed) open without delete
    // sharing; null when it cannot be opened. A tree in memory has nobody
    // else to keep out.
    virtual std::unique_ptr<HeldFolder> HoldFolder(const std::string& folder) {
        (void)folder;
        return std::unique_ptr<HeldFolder>(new (std::nothrow) HeldFolder);
    }
    // Copies a file with its attributes and last-write time, replacing the target.
    virtual bool CopyFileOver(const std::string& from, const std::string& to) = 0;
    // The last-write time as a date value (see date_value.h), 0 when the file
    // cannot be opened.
    virtual std::int32_t GetFileDate(const std::string& path) = 0;
    // Sets the last-write time; the creation and last-access times stay.
    // Failures are silent.
    virtual void SetFileDate(const std::string& path, std::int32_t date) = 0;
    // The full path with every short name in its long form, as the system
    // names the file; the path as given when that cannot be found.
    virtual std::string FullLongPath(const std::string& path) { return path; }
    // The path the system reaches the file or folder by, every drive alias,
    // short name and link resolved ("\\?\C:\..."), as PortFile::FinalPath
    // gives it for an open file; "" where the system cannot tell.
    virtual std::string FinalPath(const std::string& path) {
        (void)path;
        return std::string();
    }
    // For a program that runs elevated: a new folder for administrators and
    // the system only, refused when anything of that name exists. Without
    // elevation a plain new folder.
    virtual bool MakePrivateFolder(const std::string& path) { return MakeFolder(path); }
    // For a program that runs elevated: whether anyone but administrators and
    // the system may change what lies in the folder (its rights, its owner,
    // or a link in its place). Without elevation nobody is kept out of what
    // the program itself may do: false.
    virtual bool OthersMayWrite(const std::string& folder) {
        (void)folder;
        return false;
    }
    // For a program that runs elevated: a new folder with the rights of
    // Program Files from the creation call on (see GiveInstallFolderRights).
    // Without elevation a plain new folder.
    virtual bool MakeInstallFolder(const std::string& path) { return MakeFolder(path); }
    // Has the system delete the file at the next restart; false when it cannot.
    virtual bool ScheduleRemovalAtRestart(const std::string& path) {
        (void)path;
        return false;
    }
    // Takes back such a removal, once the file went otherwise: a file of that
    // name made later must not go at the restart.
    virtual void CancelRemovalAtRestart(const std::string& path) { (void)path; }
    // For a program that runs elevated: gives an existing folder the rights
    // of Program Files (administrators and the system full control, users
    // read and execute, inherited below), so that programs without elevation
    // cannot change what is installed there. Without elevation nothing is
    // changed. False when the rights were not taken.
    virtual bool GiveInstallFolderRights(const std::string& folder) {
        (void)folder;
        return true;
    }
};

}  // namespace suite
