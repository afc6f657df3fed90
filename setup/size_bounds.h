#pragma once
// What an installation may unpack, checked before each entry is written, so
// that a pack whose sizes lie ends with the fatal error before it fills a
// disk: a component no more than the size its Settings declare, and a drive
// no more than the free space it had when the installation first wrote to it.

#include <cstdint>
#include <string>
#include <vector>

#include "container/pack_format.h"
#include "setup/wizard_pages.h"

namespace suite {

class SizeBounds {
public:
    // Asked once per drive root (DriveRootOf), as the directory page asks.
    explicit SizeBounds(FreeSpaceQuery freeSpace);

    // The entries that follow belong to a component of this declared size.
    // A size of 0 (older builders wrote none), below 0 (a total past 2 GiB)
    // or the most a size can hold bounds nothing; any other lets the
    // component unpack that size, a sixteenth of it and 1 MiB more, so
    // that a size rounded by another tool (to whole kilobytes, or to the two
    // decimals the page shows) never stops a whole setup.
    void StartComponent(std::int32_t declaredSize);
    // An entry of `size` bytes of the current component, whether it is
    // written or kept: Corrupted when it takes the component past what it
    // may unpack; else None, and counted.
    PackError CountEntry(std::uint32_t size);
    // `newBytes` more on the drive of path: CannotCreate, the full disk's
    // error, when they would not fit what the drive had free; else None,
    // and counted. A drive whose free space cannot be asked is not bounded.
    PackError Reserve(const std::string& path, std::uint64_t newBytes);

private:
    struct Drive {
        std::string root;
        bool bounded = false;
        std::uint64_t left = 0;
    };

    FreeSpaceQuery freeSpace_;
    bool componentBounded_ = false;
    std::uint64_t componentLeft_ = 0;
    std::vector<Drive> drives_;
};

}  // namespace suite
