#pragma once
// The installer's account of what it put on disk: every file it wrote, in
// ascending case-insensitive order without duplicates, and every folder it
// created, newest first.

#include <string>
#include <vector>

#include "common/file_system_port.h"
#include "common/text.h"

namespace suite {

struct InstallationRecord {
    std::vector<std::string> installedFiles;
    std::vector<std::string> createdFolders;   // without trailing backslash
};

// Inserts path at its sorted place unless an equal one (ignoring case) is
// there; the first spelling stays. True when it was inserted.
bool RecordInstalledFile(InstallationRecord& record, const std::string& path);
bool IsRecorded(const InstallationRecord& record, const std::string& path);

// Creates every missing folder along path (a folder path ending in a
// backslash) and puts each one it created at the front of createdFolders.
// A prefix ending in ":" (a drive) and the first character are never split
// points. The number of folders created.
// Folders whose path ends before offset start are known to exist and not
// looked at. The installation folder, and each folder made on the way to it,
// is made with the rights of an installation folder (MakeInstallFolder).
std::size_t CreateFolderPath(InstallationRecord& record, FileSystemPort& files, const std::string& path,
                             std::size_t start = 1, const std::string& installFolder = std::string());

}  // namespace suite
