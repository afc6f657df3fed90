#pragma once
// The digest of each uninstall log an installation wrote, kept where only
// administrators can change it (HKEY_LOCAL_MACHINE). The log itself lies in
// the installation folder, which others may be able to write; the elevated
// uninstaller acts on a log only while it still matches its digest.
//
// One subkey per log, named by the SHA-256 of the log's path in lower case
// (a key name cannot hold the path's backslashes), with the path itself and
// the digest of the log's bytes as values.

#include <string>

#include "common/message_port.h"
#include "common/registry_port.h"

namespace suite {

constexpr const char* LogDigestsKey = "Software\\InstallSuite\\Uninstall Logs";
constexpr const char* LogPathValue = "Log";
constexpr const char* LogDigestValue = "SHA-256";

// The log's full path as both sides compare it: ASCII letters in lower case,
// "/" read as "\". Callers pass the long form of the path.
std::string ComparableLogPath(const std::string& logPath);

// The subkey under HKEY_LOCAL_MACHINE that holds the digest of this log.
std::string LogDigestKeyPath(const std::string& logPath);

// Writes the path and the digest of logBytes; true only when both read back
// as written.
bool StoreLogDigest(RegistryPort& registry, MessagePort& messages, const std::string& logPath,
                    const std::string& logBytes);

enum class LogDigestCheck {
    Matches,    // a digest is stored and the bytes match it
    Differs,    // a digest is stored and the bytes do not match it
    NotStored,  // no digest for this log: an installation made before digests
};
LogDigestCheck CheckLogDigest(RegistryPort& registry, const std::string& logPath, const std::string& logBytes);

// Removes the log's digest key; nothing happens when there is none.
void DeleteLogDigest(RegistryPort& registry, const std::string& logPath);

}  // namespace suite
