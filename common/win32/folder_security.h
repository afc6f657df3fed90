#pragma once
// Folders whose rights are set explicitly rather than inherited. A folder made
// in the user's temporary folder, or outside Program Files, inherits write
// access for programs that run without elevation; an elevated program that
// keeps copies there, or runs programs from there, makes its folders with
// rights of their own instead.

#include <windows.h>

#include <string>

namespace suite {

enum class FolderRights {
    // Administrators and SYSTEM full control, nobody else; for the elevated
    // programs' temporary folders.
    AdministratorsOnly,
    // As Program Files: Administrators and SYSTEM full control, users read and
    // execute; inherited by everything below.
    LikeProgramFiles,
};

// The rights in the system's text form (SDDL), protected from inheritance.
const char* FolderRightsText(FolderRights rights);

// Creates a new folder with these rights. False when the folder (or anything
// of that name) exists already or cannot be made: a folder someone else
// prepared is never taken over.
bool CreateFolderWithRights(const std::string& path, FolderRights rights);

// Replaces the rights of an existing folder; true when the system took them.
bool SetFolderRights(const std::string& path, FolderRights rights);

// Creates a new folder with the rights of Program Files in the creation call
// itself, so that it never exists with inherited rights.
inline bool CreateInstallFolder(const std::string& path) {
    return CreateFolderWithRights(path, FolderRights::LikeProgramFiles);
}

// Whether anyone but administrators and the system may change what lies in
// a folder: an entry that lets another account or group write, create,
// delete or change the rights, or an owner that is neither (an owner may
// always change the rights). The owner that this process's own new folders
// get counts as trusted. A link, or rights that cannot be read, count as
// others'.
enum class FolderWriters { AdministratorsOnly, Others };
FolderWriters WhoMayWriteFolder(const std::string& path);

// The folder's DACL in text form as the system reports it, "" when it cannot
// be read; for tests and checks.
std::string ReadFolderRights(const std::string& path);

// True when this process runs with an elevated (administrator's) token.
bool IsProcessElevated();

// True when this process may act as an administrator: its token holds the
// Administrators group for use, which a token that User Account Control
// filtered (an administrator's, not elevated) does not.
bool HasAdministratorRights();

// The two uses the programs name.
inline bool CreatePrivateFolder(const std::string& path) {
    return CreateFolderWithRights(path, FolderRights::AdministratorsOnly);
}
inline bool GiveProgramFilesRights(const std::string& folder) {
    return SetFolderRights(folder, FolderRights::LikeProgramFiles);
}

}  // namespace suite
