#pragma once
// The one attribute query behind every "what stands at this name" answer.

#include <windows.h>

#include <string>

#include "common/path_info.h"

namespace suite {

inline PathInfo ExaminePath(const std::string& path) {
    if (path.empty()) return PathInfo::Missing();
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return PathInfo::Missing();
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return PathInfo::Folder();
    return PathInfo::File((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

}  // namespace suite
