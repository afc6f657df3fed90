#include "common/log_digest.h"

#include "common/registry.h"
#include "common/sha256.h"
#include "common/text.h"

namespace suite {

std::string ComparableLogPath(const std::string& logPath) {
    std::string path;
    path.reserve(logPath.size());
    for (char c : logPath) path += c == '/' ? '\\' : LowerAscii(c);
    return path;
}

std::string LogDigestKeyPath(const std::string& logPath) {
    return std::string(LogDigestsKey) + "\\" + Sha256Hex(ComparableLogPath(logPath));
}

bool StoreLogDigest(RegistryPort& registry, MessagePort& messages, const std::string& logPath,
                    const std::string& logBytes) {
    const std::string key = LogDigestKeyPath(logPath);
    const std::string digest = Sha256Hex(logBytes);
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
    return stored == Sha256Hex(logBytes) ? LogDigestCheck::Matches : LogDigestCheck::Differs;
}

void DeleteLogDigest(RegistryPort& registry, const std::string& logPath) {
    RegistryDeleteKeyTreeAndEmptyParents(registry, HkeyLocalMachine, LogDigestKeyPath(logPath), SuiteRegistryKey);
}

}  // namespace suite
