#pragma once
// The system queries behind directory resolution and temporary names, as a
// port: the Win32 adapter makes the real calls, the tests a double. Files and
// folders go through the file-system port.

#include <cstdint>
#include <string>

#include "common/registry_port.h"

namespace suite {

class SystemPort {
public:
    virtual ~SystemPort() = default;
    virtual RegistryPort& Registry() = 0;

    // Each gives the path as the system reports it, or "" when the query fails.
    virtual std::string CurrentDirectory() = 0;   // GetCurrentDirectoryA
    virtual std::string SystemDirectory() = 0;    // GetSystemDirectoryA
    virtual std::string WindowsDirectory() = 0;   // GetWindowsDirectoryA
    virtual std::string TempPath() = 0;           // GetTempPathA
    // SHGetSpecialFolderLocation then SHGetPathFromIDListA; "" if either fails.
    virtual std::string SpecialFolderPath(std::int32_t folder) = 0;
    virtual std::uint32_t Version() = 0;          // GetVersion
    // GetLocalTime, as the installer's date value (common/date_value.h).
    virtual std::int32_t LocalTime() = 0;

    // GetTempFileNameA with unique number 0: creates the empty file and gives
    // its full name, or "" on failure.
    virtual std::string CreateUniqueTempFile(const std::string& folder, const std::string& prefix) = 0;
};

}  // namespace suite
