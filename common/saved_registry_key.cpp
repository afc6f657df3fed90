#include "common/saved_registry_key.h"

#include "common/registry.h"

namespace suite {

SavedRegistryKey SaveRegistryKey(RegistryPort& registry, const std::string& path,
                                 const std::vector<std::string>& valueNames) {
    SavedRegistryKey saved;
    saved.path = path;
    PortKey key(registry, registry.OpenKey(HkeyLocalMachine, NormaliseKeyPath(path)));
    saved.existed = static_cast<bool>(key);
    if (!key) return saved;
    constexpr std::uint32_t MaxValueSize = 65536;
    for (const std::string& name : valueNames) {
        std::string bytes(1024, '\0');
        std::uint32_t type = 0;
        std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
        if (!registry.QueryValue(key.get(), name, &type, &bytes[0], &size)) {
            if (size <= bytes.size()) {
                saved.absentValues.push_back(name);
                continue;
            }
            if (size > MaxValueSize) continue;   // beyond reason: left as it is
            bytes.assign(size, '\0');
            if (!registry.QueryValue(key.get(), name, &type, &bytes[0], &size)) continue;
        }
        bytes.resize(size);
        saved.values.push_back(SavedRegistryValue{name, type, bytes});
    }
    return saved;
}

bool RestoreRegistryKey(RegistryPort& registry, const SavedRegistryKey& saved) {
    if (saved.path.empty()) return true;
    if (!saved.existed) {
        // The suite's own keys made to hold this one go with it.
        RegistryDeleteKeyTreeAndEmptyParents(registry, HkeyLocalMachine, saved.path, SuiteRegistryKey);
        PortKey gone(registry, registry.OpenKey(HkeyLocalMachine, NormaliseKeyPath(saved.path)));
        return !gone;
    }
    PortKey key(registry, registry.CreateKey(HkeyLocalMachine, NormaliseKeyPath(saved.path)));
    if (!key) return false;
    bool restored = true;
    for (const SavedRegistryValue& value : saved.values) {
        restored = registry.SetValue(key.get(), value.name, value.type, value.bytes.data(),
                                     static_cast<std::uint32_t>(value.bytes.size())) && restored;
    }
    for (const std::string& name : saved.absentValues) restored = registry.DeleteValue(key.get(), name) && restored;
    return restored;
}

}  // namespace suite
