#include "uninstall/log_trust.h"

#include "common/log_digest.h"
#include "common/registry.h"
#include "common/uninstall_log.h"
#include "uninstall/registration.h"

namespace suite {

LogTrust JudgeLog(RegistryPort& registry, FileSystemPort& fileSystem, const std::vector<std::string>& digestPaths,
                  const std::string& bytes, const std::string& uninstaller) {
    if (CheckUninstallLogForm(bytes) != LogForm::Whole) return LogTrust::Refused;
    switch (CheckLogDigest(registry, digestPaths, bytes)) {
    case LogDigestCheck::Matches: return LogTrust::Verified;
    case LogDigestCheck::Differs: return LogTrust::Refused;
    case LogDigestCheck::NotStored: break;
    }
    // Without a digest anyone who can write the folder could have written the
    // log: it must at least belong to the product registered with this
    // uninstaller in this folder.
    const std::string key = UninstallKeyPath(ParseUninstallLog(bytes, false).productName);
    if (key.empty()) return LogTrust::Refused;
    const std::string registered = RegistryReadValue(registry, HkeyLocalMachine, key, UninstallStringValue, "");
    return NamesUninstaller(fileSystem, registered, uninstaller) ? LogTrust::Unverified : LogTrust::Refused;
}

}  // namespace suite
