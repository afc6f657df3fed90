#include "installation_record.h"

#include <algorithm>

namespace suite {
namespace {

unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool LessIgnoringCase(const std::string& a, const std::string& b) { return CompareIgnoringCase(a, b) < 0; }

}  // namespace

int CompareIgnoringCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = LowerAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = LowerAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) { return CompareIgnoringCase(a, b) == 0; }

bool RecordInstalledFile(InstallationRecord& record, const std::string& path) {
    auto& files = record.installedFiles;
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

std::size_t CreateFolderPath(InstallationRecord& record, FileSystemPort& files, const std::string& path) {
    std::size_t created = 0;
    for (std::size_t p = 1; p < path.size(); ++p) {
        if (path[p] != '\\') continue;
        const std::string prefix = path.substr(0, p);
        if (prefix.back() == ':') continue;
        std::vector<FolderEntry> entries;
        if (files.ListFolder(prefix, entries) && !entries.empty()) continue;
        if (files.MakeFolder(prefix)) {
            record.createdFolders.insert(record.createdFolders.begin(), prefix);
            ++created;
        }
    }
    return created;
}

}  // namespace suite
