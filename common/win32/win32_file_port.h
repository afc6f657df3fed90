#pragma once
// The file port on the ANSI Win32 file API.

#include "common/file_port.h"

namespace suite {

class Win32FilePort : public FilePort {
public:
    // FILE_SHARE_READ, OPEN_EXISTING.
    std::unique_ptr<PortFile> OpenForReading(const std::string& path) override;
    // No sharing, CREATE_ALWAYS.
    std::unique_ptr<PortFile> CreateForWriting(const std::string& path) override;
    // Read and write access, FILE_SHARE_READ only, CREATE_NEW.
    std::unique_ptr<PortFile> CreateHeld(const std::string& path) override;
    // FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_EXISTING, without following a
    // reparse point; a link or a folder is refused.
    std::unique_ptr<PortFile> OpenForAppending(const std::string& path) override;
    // Read and write access, no sharing, CREATE_ALWAYS.
    std::unique_ptr<PortFile> CreateForReadBack(const std::string& path) override;
    bool Remove(const std::string& path) override;
};

}  // namespace suite
