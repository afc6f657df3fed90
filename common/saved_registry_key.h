#pragma once
// A registry key under HKEY_LOCAL_MACHINE as it was before an installation
// wrote to it: whether it existed and the named values it held, so that a
// rollback (or the next run, from the journal) can put it back.

#include <cstdint>
#include <string>
#include <vector>

#include "common/registry_port.h"

namespace suite {

struct SavedRegistryValue {
    std::string name;
    std::uint32_t type = 0;
    std::string bytes;
};

struct SavedRegistryKey {
    std::string path;   // below HKEY_LOCAL_MACHINE
    bool existed = false;
    std::vector<SavedRegistryValue> values;
    // The values named that an existing key did not hold: a value written
    // under them since goes again.
    std::vector<std::string> absentValues;
};

// The key's state now; only the values named are kept.
SavedRegistryKey SaveRegistryKey(RegistryPort& registry, const std::string& path,
                                 const std::vector<std::string>& valueNames);

// A key that did not exist is deleted with everything below it; one that
// did gets its saved values written back and loses those that were absent.
// False when that did not succeed.
bool RestoreRegistryKey(RegistryPort& registry, const SavedRegistryKey& saved);

}  // namespace suite
