/*
 * Decides how far a log is obeyed, going from its form to the stored digest and then to the
 * product's registration. The first step that settles the matter returns a trust level with its
 * reason, and LogJudgementText needs only that reason to word the verdict.
 */
#include "uninstall/log_trust.h"

#include "common/log_digest.h"
#include "common/registry.h"
#include "common/uninstall_log.h"
#include "uninstall/registration.h"

namespace suite {

LogJudgement JudgeLogWithReason(RegistryPort& registry, FileSystemPort& fileSystem,
                                const std::vector<std::string>& digestPaths, const std::string& bytes,
                                const std::string& uninstaller) {
    // Comes first, so that the parser below is only given a log that passed as whole.
    if (CheckUninstallLogForm(bytes) != LogForm::Whole) return {LogTrust::Refused, LogTrustReason::NotWhole};
    // A stored digest is final either way: a log that differs from it is refused even if the
    // registration names this uninstaller.
    switch (CheckLogDigest(registry, digestPaths, bytes)) {
    case LogDigestCheck::Matches: return {LogTrust::Verified, LogTrustReason::DigestMatches};
    case LogDigestCheck::Differs: return {LogTrust::Refused, LogTrustReason::DigestDiffers};
    case LogDigestCheck::NotStored: break;
    }
    // Without a digest anyone who can write the folder could have written the
    // log: it must at least belong to the product registered with this
    // uninstaller in this folder.
    const std::string key = UninstallKeyPath(ParseUninstallLog(bytes, false).productName);
    const std::string registered =
        key.empty() ? std::string() : RegistryReadValue(registry, HkeyLocalMachine, key, UninstallStringValue, "");
    // A product name that gives no key skips the registry and ends as refused, and so does a
    // registered command that names another program.
    if (!key.empty() && NamesUninstaller(fileSystem, registered, uninstaller)) {
        return {LogTrust::Unverified, LogTrustReason::RegisteredWithoutDigest};
    }
    return {LogTrust::Refused, LogTrustReason::NeitherDigestNorRegistration};
}

std::string LogJudgementText(LogTrustReason reason) {
    switch (reason) {
    case LogTrustReason::DigestMatches: return "verified: whole, and its digest matches";
    case LogTrustReason::RegisteredWithoutDigest:
        return "unverified: whole, without a digest, and the product's registration names this uninstaller; "
               "obeyed only for the files and folders in its folder and the shortcuts, without its program";
    case LogTrustReason::NotWhole: return "refused: not a whole log";
    case LogTrustReason::DigestDiffers: return "refused: it does not match its digest";
    case LogTrustReason::NeitherDigestNorRegistration:
        return "refused: without a digest, and no registration of the product names this uninstaller";
    }
    return std::string();
}

}  // namespace suite
