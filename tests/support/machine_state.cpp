#include "tests/support/machine_state.h"

#include <windows.h>

#include <vector>

#include "common/win32/unique_handle.h"
#include "common/win32/win32_file_system.h"
#include "tests/support/test_files.h"

namespace suite::driver {

std::map<std::string, std::string> KeyValues(const std::string& path) {
    std::map<std::string, std::string> values;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return values;
    }
    UniqueHkey key(opened);
    values["(key)"] = "";
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLength = sizeof name;
        BYTE data[1024];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key.get(), i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        values[name] = std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), size);
    }
    return values;
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> tree;
    Win32FileSystemPort files;
    std::vector<FolderEntry> entries;
    if (!files.ListFolder(folder + "*", entries)) return tree;
    for (const FolderEntry& entry : entries) {
        if (entry.name == "." || entry.name == "..") continue;
        const std::string path = folder + entry.name;
        const std::string attributes = std::to_string(GetFileAttributesA(path.c_str()) & 0x27);
        if (entry.isFolder) {
            tree[path + "\\"] = attributes;
            for (const auto& inner : Snapshot(path + "\\")) tree.insert(inner);
        } else {
            tree[path] = attributes + " " + std::to_string(files.GetFileDate(path)) + " " + FileText(path);
        }
    }
    return tree;
}

}  // namespace suite::driver
