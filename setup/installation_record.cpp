#include "setup/installation_record.h"

#include <algorithm>

namespace suite {
namespace {

bool LessIgnoringCase(const std::string& a, const std::string& b) { return CompareIgnoringCase(a, b) < 0; }

}  // namespace

bool RecordInstalledFile(InstallationRecord& record, const std::string& path) {
    auto& files = record.installedFiles;
    // The first entry not less than path: an equal one can only be here, and inserting here keeps
    // the order.
    auto place = std::lower_bound(files.begin(), files.end(), path, LessIgnoringCase);
    if (place != files.end() && EqualIgnoringCase(*place, path)) return false;
    files.insert(place, path);
    return true;
}

bool IsRecorded(const InstallationRecord& record, const std::string& path) {
    const auto& files = record.installedFiles;
    auto place = std::lower_bound(files.begin(), files.end(), path, LessIgnoringCase);
    return place != files.end() && EqualIgnoringCase(*place, path);
}

std::size_t CreateFolderPath(InstallationRecord& record, FileSystemPort& files, const std::string& path,
                             std::size_t start, const std::string& installFolder) {
    std::size_t created = 0;
    for (std::size_t p = start < 1 ? 1 : start; p < path.size(); ++p) {
        if (path[p] != '\\') continue;
        const std::string prefix = path.substr(0, p);
        if (prefix.back() == ':') continue;
        std::vector<FolderEntry> entries;
        if (files.ListFolder(prefix, entries) && !entries.empty()) continue;
        const bool onTheWay = !installFolder.empty() && StartsWithIgnoringCase(installFolder, prefix + "\\");
        if (onTheWay ? files.MakeInstallFolder(prefix) : files.MakeFolder(prefix)) {
            record.createdFolders.insert(record.createdFolders.begin(), prefix);
            ++created;
        }
    }
    return created;
}

}  // namespace suite
