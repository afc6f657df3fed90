#pragma once
// Whether a pack entry's name stays a plain file inside the folder it is
// appended to.

#include <string>

namespace suite {

// False for a name that could leave its folder or name something other than
// a plain file: an empty or rooted name, a drive or device prefix ("C:",
// "\\", "\\?\", "\??\"), "/", ":" anywhere (streams), control characters or
// any of *?"<>|, an empty component, a component that is "." or "..", ends
// in "." or a space, or is a reserved device name (IsReservedDeviceName).
bool IsSafeEntryName(const std::string& name);

}  // namespace suite
