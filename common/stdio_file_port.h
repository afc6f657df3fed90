#pragma once
// The file port on the C library's streams, for the native tools and tests.

#include "common/file_port.h"

namespace suite {

class StdioFilePort : public FilePort {
public:
    std::unique_ptr<PortFile> OpenForReading(const std::string& path) override;
    std::unique_ptr<PortFile> CreateForWriting(const std::string& path) override;
    std::unique_ptr<PortFile> CreateForReadBack(const std::string& path) override;
    bool Remove(const std::string& path) override;

private:
    // A new or truncated file opened with fopen's `mode`.
    static std::unique_ptr<PortFile> Create(const std::string& path, const char* mode);
};

}  // namespace suite
