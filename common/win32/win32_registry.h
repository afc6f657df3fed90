#pragma once
// The registry port on the real registry: each call is its Reg*A function.

#include "common/registry_port.h"

namespace suite {

class Win32RegistryPort : public RegistryPort {
public:
    RegHandle Connect(const std::string& computer, RegHandle root) override;
    RegHandle OpenKey(RegHandle parent, const std::string& path) override;
    RegHandle CreateKey(RegHandle parent, const std::string& path) override;
    bool SetValue(RegHandle key, const std::string& name, std::uint32_t type, const void* data,
                  std::uint32_t size) override;
    bool QueryValue(RegHandle key, const std::string& name, std::uint32_t* type, void* data,
                    std::uint32_t* size) override;
    bool EnumKey(RegHandle key, std::uint32_t index, char* name, std::uint32_t* length) override;
    bool DeleteKey(RegHandle parent, const std::string& path) override;
    bool DeleteValue(RegHandle key, const std::string& name) override;
    void CloseKey(RegHandle key) override;
};

}  // namespace suite
