#pragma once
// The system port and the message port on the real Win32 API.

#include "common/message_port.h"
#include "common/system_port.h"
#include "common/win32/win32_registry.h"

namespace suite {

class Win32SystemPort : public SystemPort {
public:
    RegistryPort& Registry() override { return registry_; }
    std::string CurrentDirectory() override;
    std::string SystemDirectory() override;
    std::string WindowsDirectory() override;
    std::string TempPath() override;
    std::string SpecialFolderPath(std::int32_t folder) override;
    std::uint32_t Version() override;
    std::int32_t LocalTime() override;
    std::string CreateUniqueTempFile(const std::string& folder, const std::string& prefix) override;

private:
    Win32RegistryPort registry_;
};

class Win32MessagePort : public MessagePort {
public:
    void ShowMessage(const std::string& title, const std::string& text) override;
};

}  // namespace suite
