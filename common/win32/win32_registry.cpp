#include "common/win32/win32_registry.h"

#include <windows.h>

namespace suite {
namespace {

// The casts keep the bits as they are, so predefined roots pass through in the same way as opened
// keys.
HKEY ToHkey(RegHandle key) { return reinterpret_cast<HKEY>(key); }
RegHandle FromHkey(HKEY key) { return reinterpret_cast<RegHandle>(key); }

}  // namespace

RegHandle Win32RegistryPort::Connect(const std::string& computer, RegHandle root) {
    HKEY connected = nullptr;
    if (RegConnectRegistryA(computer.c_str(), ToHkey(root), &connected) != ERROR_SUCCESS) return 0;
    return FromHkey(connected);
}

RegHandle Win32RegistryPort::OpenKey(RegHandle parent, const std::string& path) {
    if (parent == 0) return 0;
    HKEY key = nullptr;
    // Full access is requested, so a key that the user may only read does not open.
    if (RegOpenKeyExA(ToHkey(parent), path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    return FromHkey(key);
}

RegHandle Win32RegistryPort::CreateKey(RegHandle parent, const std::string& path) {
    if (parent == 0) return 0;
    SECURITY_ATTRIBUTES security = {};
    security.nLength = sizeof security;
    HKEY key = nullptr;
    DWORD disposition = 0;
    // An existing key is opened instead of created. The disposition that tells the two apart is
    // not passed on.
    if (RegCreateKeyExA(ToHkey(parent), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        &security, &key, &disposition) != ERROR_SUCCESS) {
        return 0;
    }
    return FromHkey(key);
}

bool Win32RegistryPort::SetValue(RegHandle key, const std::string& name, std::uint32_t type, const void* data,
                                 std::uint32_t size) {
    // For string types `size` must count the terminating null.
    return RegSetValueExA(ToHkey(key), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) ==
           ERROR_SUCCESS;
}

bool Win32RegistryPort::QueryValue(RegHandle key, const std::string& name, std::uint32_t* type, void* data,
                                   std::uint32_t* size) {
    DWORD valueType = 0;
    // `*size` is the capacity on entry and the value's size afterwards. It is written back on
    // failure too, so a caller whose buffer was too small learns the size it needs.
    DWORD valueSize = *size;
    LONG status = RegQueryValueExA(ToHkey(key), name.c_str(), nullptr, &valueType, static_cast<BYTE*>(data),
                                   &valueSize);
    *type = valueType;
    *size = valueSize;
    return status == ERROR_SUCCESS;
}

bool Win32RegistryPort::EnumKey(RegHandle key, std::uint32_t index, char* name, std::uint32_t* length) {
    // On entry the length includes room for the null, on return it does not, so the caller must
    // set it again before each call. False also marks the end of the keys.
    DWORD nameLength = *length;
    FILETIME lastWrite;
    LONG status = RegEnumKeyExA(ToHkey(key), index, name, &nameLength, nullptr, nullptr, nullptr, &lastWrite);
    *length = nameLength;
    return status == ERROR_SUCCESS;
}

bool Win32RegistryPort::DeleteKey(RegHandle parent, const std::string& path) {
    if (parent == 0) return false;
    // RegDeleteKeyA refuses a key that still has subkeys, so a tree must be deleted from its
    // leaves upwards.
    return RegDeleteKeyA(ToHkey(parent), path.c_str()) == ERROR_SUCCESS;
}

bool Win32RegistryPort::DeleteValue(RegHandle key, const std::string& name) {
    if (key == 0) return false;
    const LONG status = RegDeleteValueA(ToHkey(key), name.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

void Win32RegistryPort::CloseKey(RegHandle key) { RegCloseKey(ToHkey(key)); }

}  // namespace suite
