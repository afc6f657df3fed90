#pragma once
// How far the elevated uninstaller obeys a log. The log lies in the
// installation folder, where others may be able to write; its digest, stored
// by the installation where only administrators write, says that nobody
// changed it.

#include <string>
#include <vector>

#include "common/file_system_port.h"
#include "common/registry_port.h"

namespace suite {

enum class LogTrust {
    // Whole, and its digest matches.
    Verified,
    // Whole, without a digest (an installation made before digests), and the
    // product's registration names this uninstaller: obeyed only within the
    // bounds of unverified_removal.h, and without its program lines.
    Unverified,
    // Not whole, a digest that differs, or no digest and no registration of
    // this uninstaller.
    Refused,
};

// Why a log was judged as it was.
enum class LogTrustReason {
    DigestMatches,            // Verified
    RegisteredWithoutDigest,  // Unverified
    NotWhole,                 // Refused ...
    DigestDiffers,
    NeitherDigestNorRegistration,
};

struct LogJudgement {
    LogTrust trust = LogTrust::Refused;
    LogTrustReason reason = LogTrustReason::NotWhole;
};

// bytes: the log as read; digestPaths: LogDigestPaths of the installation's
// log; uninstaller: this uninstaller as it lies beside that log.
LogJudgement JudgeLogWithReason(RegistryPort& registry, FileSystemPort& fileSystem,
                                const std::vector<std::string>& digestPaths, const std::string& bytes,
                                const std::string& uninstaller);
inline LogTrust JudgeLog(RegistryPort& registry, FileSystemPort& fileSystem,
                         const std::vector<std::string>& digestPaths, const std::string& bytes,
                         const std::string& uninstaller) {
    return JudgeLogWithReason(registry, fileSystem, digestPaths, bytes, uninstaller).trust;
}

// The judgement in words, for the log of an unattended run.
std::string LogJudgementText(LogTrustReason reason);

}  // namespace suite
