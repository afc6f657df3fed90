#pragma once
// Where the installer's items come from: "Settings", the packs "1", "2",
// ..., "Logo.bmp" and "UnInstall.exe", each by its name. The folder Setup
// starts in holds them as files; a single-file Setup.exe carries them in its
// own image.

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_port.h"
#include "common/path_info.h"

namespace suite {

constexpr const char* BannerItemName = "Logo.bmp";

class SetupSource {
public:
    virtual ~SetupSource() = default;
    // The item opened for reading from its first byte; null when it is
    // missing or cannot be opened.
    virtual std::unique_ptr<PortFile> Open(const std::string& name) = 0;
    // What stands at the item's name: nothing, a folder, or a file of its size.
    virtual PathInfo Examine(const std::string& name) = 0;
    // A copy of the item at path, replacing what is there, with the item's
    // last-write time; false when it cannot be made. The caller checks what
    // arrived.
    virtual bool CopyTo(const std::string& name, const std::string& path) = 0;
    // How a message names the item.
    virtual std::string PathOf(const std::string& name) = 0;
    // The name the system's own file calls reach the item by; "" when it
    // lies inside the image and only this source reads it.
    virtual std::string FileName(const std::string& name) = 0;

    // The whole item; false when it is missing, cannot be read whole, or
    // holds more than maxBytes.
    bool ReadWhole(const std::string& name, std::uint64_t maxBytes, std::string& bytes);
};

}  // namespace suite
