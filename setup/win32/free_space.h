#pragma once
// The free space of a drive, as the directory page shows it.

#include <cstdint>
#include <string>

namespace suite {

// The bytes free on a drive root for the calling user; false when the system
// cannot tell (an empty removable drive answers without a box of its own).
bool QueryFreeSpace(const std::string& root, std::uint64_t& freeBytes);

}  // namespace suite
