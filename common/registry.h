#pragma once
// The seven registry operations shared by the installer and the uninstaller.
// Every key is opened with full access and closed before the operation
// returns; values travel as text in both directions.

#include <cstdint>
#include <string>

#include "common/message_port.h"
#include "common/registry_port.h"

namespace suite {

constexpr std::uint32_t RegistryValueBufferSize = 255;   // bytes, terminator included
constexpr std::uint32_t RegistryKeyNameBufferSize = 255; // characters, terminator included

constexpr const char* RegistryErrorTitle = "Fehler";
constexpr const char* RegistryErrorText = "Ein Fehler ist aufgetreten";

// Drops one leading backslash, and only one.
std::string NormaliseKeyPath(const std::string& keyPath);

// The number a text gives as a 32-bit value: leading blanks, an optional sign,
// decimal digits up to the first other character; overflow wraps.
std::int32_t TextToRegistryNumber(const std::string& text);

int RegistryWriteValue(RegistryPort& port, MessagePort& messages, RegHandle root,
                       const std::string& keyPath, const std::string& valueName,
                       const std::string& data, std::uint32_t type, const std::string& computer);
int RegistryStoreValue(RegistryPort& port, MessagePort& messages, RegHandle root,
                       const std::string& keyPath, const std::string& valueName,
                       const std::string& data, std::uint32_t type, const std::string& computer);
std::string RegistryReadValue(RegistryPort& port, RegHandle root, const std::string& keyPath,
                              const std::string& valueName, const std::string& computer);
std::string RegistryEnumSubKey(RegistryPort& port, RegHandle root, const std::string& keyPath,
                               std::uint32_t index, const std::string& computer);
int RegistryCreateKey(RegistryPort& port, RegHandle root, const std::string& keyPath,
                      const std::string& computer);
int RegistryDeleteKey(RegistryPort& port, RegHandle root, const std::string& keyPath,
                      const std::string& computer);
// The key of the local machine's software keys that holds the suite's own:
// the setup journals and the uninstall logs' digests.
constexpr const char* SuiteRegistryKey = "Software\\InstallSuite";

// RegistryDeleteKeyTree of a key below topKey, then every key above it up to
// and including topKey that is left without subkeys: keys made only to hold
// others go with the last of them.
void RegistryDeleteKeyTreeAndEmptyParents(RegistryPort& port, RegHandle root, const std::string& keyPath,
                                          const std::string& topKey);
void RegistryDeleteKeyTree(RegistryPort& port, RegHandle root, const std::string& keyPath,
                           const std::string& computer);

}  // namespace suite
