#include "setup/win32/free_space.h"

#include <windows.h>

namespace suite {

bool QueryFreeSpace(const std::string& root, std::uint64_t& freeBytes) {
    ULARGE_INTEGER available = {};
    // An empty removable drive must answer "---", not with the system's
    // "no disk" box.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    const BOOL ok = GetDiskFreeSpaceExA(root.c_str(), &available, nullptr, nullptr);
    SetErrorMode(oldMode);
    if (!ok) return false;
    freeBytes = available.QuadPart;
    return true;
}

}  // namespace suite
