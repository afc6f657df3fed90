#include "uninstall/registration.h"

#include "common/log_digest.h"
#include "common/text.h"
#include "common/uninstall_log.h"

namespace suite {
namespace {

std::string ComparableFile(FileSystemPort& fileSystem, const std::string& path) {
    return ComparableLogPath(CanonicalFilePath(fileSystem.FinalPath(path), fileSystem.FullLongPath(path)));
}

}  // namespace

std::string UninstallKeyPath(const std::string& productName) {
    // An empty name yields npos too.
    if (productName.find_first_not_of('\\') == std::string::npos) return std::string();
    return UninstallKeyPrefix + productName;
}

bool NamesUninstaller(FileSystemPort& fileSystem, const std::string& uninstallString, const std::string& uninstaller) {
    std::string named = TrimSpaces(uninstallString);
    if (named.size() >= 2 && named.front() == '"' && named.back() == '"') named = named.substr(1, named.size() - 2);
    return !named.empty() && ComparableFile(fileSystem, named) == ComparableFile(fileSystem, uninstaller);
}

}  // namespace suite
