#pragma once
// The digest of each uninstall log an installation wrote, kept where only
// administrators can change it (HKEY_LOCAL_MACHINE). The log itself lies in
// the installation folder, which others may be able to write; the elevated
// uninstaller acts on a log only while it still matches its digest.
//
// One subkey per log, named by the SHA-256 of the log's path in lower case
// (a key name cannot hold the path's backslashes), with the path itself and
// the digest of the log's bytes as values. The path is the one every spelling
// of the log shares (LogDigestPaths), so that a log reached through another
// drive letter or a short name finds its digest.

#include <string>
#include <vector>

#include "common/file_port.h"
#include "common/file_system_port.h"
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

// One path for every spelling of a file: its final path (FinalPath of the
// file ports) in drive-letter or share form, which for an ordinary spelling
// is the full long path; longPath where the system gave no final path.
std::string CanonicalFilePath(const std::string& finalPath, const std::string& longPath);

// The paths the digest of the log at path may be stored under, first the one
// an installation stores it under now: the canonical path of the open log
// (openLog, the log opened at path; null when it could not be opened), then
// the full long path of this spelling where it differs, which installations
// stored the digest under before.
std::vector<std::string> LogDigestPaths(PortFile* openLog, FileSystemPort& fileSystem, const std::string& path);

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
// The first of the paths that a digest is stored under decides.
LogDigestCheck CheckLogDigest(RegistryPort& registry, const std::vector<std::string>& logPaths,
                              const std::string& logBytes);

// Removes the log's digest key; nothing happens when there is none.
void DeleteLogDigest(RegistryPort& registry, const std::string& logPath);
void DeleteLogDigest(RegistryPort& registry, const std::vector<std::string>& logPaths);

}  // namespace suite
