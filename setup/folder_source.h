#pragma once
// The items as files of the process's current folder, found by their
// relative names, as Setup has always found them.

#include "common/file_port.h"
#include "common/file_system_port.h"
#include "common/path_names.h"
#include "common/system_port.h"
#include "setup/setup_source.h"

namespace suite {

// Its overrides are defined in this header: the product code is built
// without type information, which the tests' checks of each call need.
class FolderSource final : public SetupSource {
public:
    FolderSource(FilePort& files, FileSystemPort& fileSystem, SystemPort& system)
        : files_(files), fileSystem_(fileSystem), system_(system) {}

    std::unique_ptr<PortFile> Open(const std::string& name) override { return files_.OpenForReading(name); }
    PathInfo Examine(const std::string& name) override { return fileSystem_.Examine(name); }
    // The system's copy, with the file's attributes and last-write time.
    bool CopyTo(const std::string& name, const std::string& path) override {
        return fileSystem_.CopyFileOver(name, path);
    }
    // The current folder and the name.
    std::string PathOf(const std::string& name) override {
        return WithTrailingBackslash(system_.CurrentDirectory()) + name;
    }
    std::string FileName(const std::string& name) override { return name; }

private:
    FilePort& files_;
    FileSystemPort& fileSystem_;
    SystemPort& system_;
};

}  // namespace suite
