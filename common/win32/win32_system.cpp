#include "common/win32/win32_system.h"

#include <windows.h>
#include <shlobj.h>

#include "common/date_value.h"
#include "common/win32/com_ptr.h"

namespace suite {
namespace {

constexpr DWORD PathCapacity = MAX_PATH;  // every query is made with 260 characters

// A system query of the GetXxxA(capacity, buffer) or GetXxxA(buffer, capacity)
// kind: "" when it fails or the path does not fit.
template <typename Query>
std::string QueryPath(Query query) {
    char buffer[PathCapacity + 1] = {};
    DWORD length = query(buffer, PathCapacity);
    // On success the length excludes the null, and with too small a buffer it is the size needed.
    // A path of 259 characters therefore still fits, while 260 or more gives an empty string.
    if (length == 0 || length >= PathCapacity) return std::string();
    return std::string(buffer, length);
}

}  // namespace

std::string Win32SystemPort::CurrentDirectory() {
    return QueryPath([](char* b, DWORD n) { return GetCurrentDirectoryA(n, b); });
}
std::string Win32SystemPort::SystemDirectory() {
    return QueryPath([](char* b, DWORD n) { return static_cast<DWORD>(GetSystemDirectoryA(b, n)); });
}
std::string Win32SystemPort::WindowsDirectory() {
    return QueryPath([](char* b, DWORD n) { return static_cast<DWORD>(GetWindowsDirectoryA(b, n)); });
}
std::string Win32SystemPort::TempPath() {
    return QueryPath([](char* b, DWORD n) { return GetTempPathA(n, b); });
}

std::string Win32SystemPort::SpecialFolderPath(std::int32_t folder) {
    // The shell allocates the item list and leaves freeing it to the caller; the owner does this
    // on each return path.
    UniqueCoTaskMemory<ITEMIDLIST> items;
    if (SHGetSpecialFolderLocation(nullptr, folder, items.put()) != S_OK || !items) return std::string();
    char path[MAX_PATH] = {};
    return SHGetPathFromIDListA(items.get(), path) ? std::string(path) : std::string();
}

std::uint32_t Win32SystemPort::Version() { return GetVersion(); }

std::int32_t Win32SystemPort::LocalTime() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return MakeDateValue(CalendarFields{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
}

std::string Win32SystemPort::CreateUniqueTempFile(const std::string& folder, const std::string& prefix) {
    char name[MAX_PATH] = {};
    // With the number 0 the system picks an unused name and creates an empty file under it, which
    // reserves the name. The caller has to delete that file.
    if (GetTempFileNameA(folder.c_str(), prefix.c_str(), 0, name) == 0) return std::string();
    return name;
}

void Win32MessagePort::ShowMessage(const std::string& title, const std::string& text) {
    // The call returns only after the user has closed the box.
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK);
}

}  // namespace suite
