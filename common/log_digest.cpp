/*
 * Maps a log's path to a registry subkey and stores, checks and removes the log's SHA-256 there.
 * All three go through LogDigestKeyPath, so a digest is found only if the path folds to the same
 * text as when it was stored. LogDigestPaths supplies the candidate paths, which the vector
 * overloads check in order or delete together.
 */
#include "common/log_digest.h"

#include "common/registry.h"
#include "common/sha256.h"
#include "common/text.h"

namespace suite {

// "C:/App/Log.TXT" and "c:\app\log.txt" both fold to the latter and so share a subkey. Changing
// the folding would leave digests already stored out of reach.
std::string ComparableLogPath(const std::string& logPath) {
    std::string path;
    path.reserve(logPath.size());
    for (char c : logPath) path += c == '/' ? '\\' : LowerAscii(c);
    return path;
}

std::string LogDigestKeyPath(const std::string& logPath) {
    return std::string(LogDigestsKey) + "\\" + Sha256Hex(ComparableLogPath(logPath));
}

std::string CanonicalFilePath(const std::string& finalPath, const std::string& longPath) {
    const std::string sharePrefix = "\\\\?\\UNC\\";
    const std::string longPrefix = "\\\\?\\";
    if (finalPath.empty()) return longPath;
    // Tested before the shorter prefix, which matches shares too: "\\?\UNC\srv\pub\a.log" becomes
    // "\\srv\pub\a.log" here, but would keep its prefix if the other test ran first.
    if (StartsWithIgnoringCase(finalPath, sharePrefix)) return "\\\\" + finalPath.substr(sharePrefix.size());
    if (StartsWithIgnoringCase(finalPath, longPrefix)) {
        const std::string rest = finalPath.substr(longPrefix.size());
        if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == ':') return rest;
    }
    // A volume without a drive letter: the system's own name for it.
    return finalPath;
}

std::vector<std::string> LogDigestPaths(PortFile* openLog, FileSystemPort& fileSystem, const std::string& path) {
    const std::string longPath = fileSystem.FullLongPath(path);
    std::vector<std::string> paths = {CanonicalFilePath(openLog != nullptr ? openLog->FinalPath() : "", longPath)};
    // Compared as folded, because paths that differ only in case or slashes lead to the same
    // subkey and need no second entry.
    if (ComparableLogPath(longPath) != ComparableLogPath(paths.front())) paths.push_back(longPath);
    return paths;
}

bool StoreLogDigest(RegistryPort& registry, MessagePort& messages, const std::string& logPath,
                    const std::string& logBytes) {
    const std::string key = LogDigestKeyPath(logPath);
    const std::string digest = Sha256Hex(logBytes);
    // The path goes in first: if the digest write then fails on a new key, the path alone remains
    // and CheckLogDigest answers Differs, not NotStored.
    if (RegistryStoreValue(registry, messages, HkeyLocalMachine, key, LogPathValue, logPath, RegString, "") == 0 ||
        RegistryStoreValue(registry, messages, HkeyLocalMachine, key, LogDigestValue, digest, RegString, "") == 0) {
        return false;
    }
    // A value the registry did not take is read back differently (or not at
    // all); the path may be longer than a value read returns, the digest not.
    return RegistryReadValue(registry, HkeyLocalMachine, key, LogDigestValue, "") == digest &&
           !RegistryReadValue(registry, HkeyLocalMachine, key, LogPathValue, "").empty();
}

LogDigestCheck CheckLogDigest(RegistryPort& registry, const std::string& logPath, const std::string& logBytes) {
    const std::string key = LogDigestKeyPath(logPath);
    const std::string stored = RegistryReadValue(registry, HkeyLocalMachine, key, LogDigestValue, "");
    const std::string path = RegistryReadValue(registry, HkeyLocalMachine, key, LogPathValue, "");
    // A key with either value, or with a damaged digest, was made by an
    // installation of ours: it is a digest that does not match.
    if (stored.empty() && path.empty()) return LogDigestCheck::NotStored;
    // An empty stored digest never equals the computed one, so a key holding only the path gives
    // Differs.
    return stored == Sha256Hex(logBytes) ? LogDigestCheck::Matches : LogDigestCheck::Differs;
}

LogDigestCheck CheckLogDigest(RegistryPort& registry, const std::vector<std::string>& logPaths,
                              const std::string& logBytes) {
    for (const std::string& path : logPaths) {
        const LogDigestCheck check = CheckLogDigest(registry, path, logBytes);
        // Differs ends the search as well, so a match under a later path cannot override a
        // mismatch under an earlier one.
        if (check != LogDigestCheck::NotStored) return check;
    }
    return LogDigestCheck::NotStored;
}

void DeleteLogDigest(RegistryPort& registry, const std::string& logPath) {
    RegistryDeleteKeyTreeAndEmptyParents(registry, HkeyLocalMachine, LogDigestKeyPath(logPath), SuiteRegistryKey);
}

void DeleteLogDigest(RegistryPort& registry, const std::vector<std::string>& logPaths) {
    // Every path is cleared, since a key left under one of them would still be found by a later
    // check.
    for (const std::string& path : logPaths) DeleteLogDigest(registry, path);
}

}  // namespace suite
