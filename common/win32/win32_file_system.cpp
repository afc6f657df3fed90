#include "common/win32/win32_file_system.h"

#include <windows.h>

#include "common/date_value.h"
#include "common/path_names.h"
#include "common/text.h"
#include "common/win32/examine_path.h"
#include "common/win32/folder_security.h"
#include "common/win32/unique_handle.h"

namespace suite {

// The list is cleared first, so it is empty when nothing matches and the result is false. Names
// come in the order the system gives them, and the entries \".\" and \"..\" are not filtered out.
bool Win32FileSystemPort::ListFolder(const std::string& pattern, std::vector<FolderEntry>& entries) {
    entries.clear();
    WIN32_FIND_DATAA found;
    UniqueFind find(FindFirstFileA(pattern.c_str(), &found));
    if (!find) return false;
    do {
        FolderEntry entry;
        entry.name = found.cFileName;
        entry.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back(entry);
    } while (FindNextFileA(find.get(), &found));
    return true;
}

PathInfo Win32FileSystemPort::Examine(const std::string& path) { return ExaminePath(path); }

bool Win32FileSystemPort::SetFileAttributeBits(const std::string& path, std::uint32_t bits) {
    // The system documents "no attributes" as FILE_ATTRIBUTE_NORMAL.
    return SetFileAttributesA(path.c_str(), bits == 0 ? FILE_ATTRIBUTE_NORMAL : bits) != 0;
}

bool Win32FileSystemPort::RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool Win32FileSystemPort::MakeFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool Win32FileSystemPort::RemoveFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

// Attributes are read from the link itself, not from its target. A path that cannot be examined
// answers false, just like an ordinary file.
bool Win32FileSystemPort::IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

namespace {

// Offers no operations: the object exists to keep the handle open, and destroying it closes the
// handle.
class Win32HeldFolder : public HeldFolder {
public:
    explicit Win32HeldFolder(UniqueFile handle) : handle_(std::move(handle)) {}

private:
    UniqueFile handle_;
};

}  // namespace

std::unique_ptr<HeldFolder> Win32FileSystemPort::HoldFolder(const std::string& folder) {
    const std::string path = FolderToOpen(folder);
    // CreateFileA opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    // FILE_FLAG_OPEN_REPARSE_POINT makes it open a link itself instead of following it to another
    // folder.
    UniqueFile handle(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) return nullptr;
    return std::unique_ptr<HeldFolder>(new (std::nothrow) Win32HeldFolder(std::move(handle)));
}

bool Win32FileSystemPort::CopyFileOver(const std::string& from, const std::string& to) {
    // FALSE lets the copy replace an existing target; a read-only target still makes it fail.
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

std::int32_t Win32FileSystemPort::GetFileDate(const std::string& path) {
    // Sharing for writing lets the date be read while another program has the file open for
    // writing.
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    FILETIME written;
    FILETIME local;
    SYSTEMTIME fields;
    // File times are kept in UTC. The conversion to local time uses the daylight saving setting in
    // force now, not the one of the file's date; FileTimeOfDateValue converts back in the same
    // way, so both agree while the setting stays the same.
    if (!GetFileTime(file.get(), nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &local) ||
        !FileTimeToSystemTime(&local, &fields)) {
        return 0;
    }
    return MakeDateValue(CalendarFields{fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute,
                                        fields.wSecond});
}

bool FileTimeOfDateValue(std::int32_t date, FILETIME& written) {
    const CalendarFields f = SplitDateValue(date);
    SYSTEMTIME fields = {};
    fields.wYear = static_cast<WORD>(f.year);
    fields.wMonth = static_cast<WORD>(f.month);
    fields.wDay = static_cast<WORD>(f.day);
    fields.wHour = static_cast<WORD>(f.hour);
    fields.wMinute = static_cast<WORD>(f.minute);
    fields.wSecond = static_cast<WORD>(f.second);
    fields.wMilliseconds = 0;
    FILETIME local;
    // SystemTimeToFileTime rejects impossible fields such as month 13. `written` is meaningful
    // only when both conversions succeed.
    return SystemTimeToFileTime(&fields, &local) && LocalFileTimeToFileTime(&local, &written);
}

void Win32FileSystemPort::SetFileDate(const std::string& path, std::int32_t date) {
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    FILETIME written;
    // With no open file or no valid date the file keeps its old time, and the caller is not told.
    if (!file || !FileTimeOfDateValue(date, written)) return;
    SetFileTime(file.get(), nullptr, nullptr, &written);
}

std::string Win32FileSystemPort::FullLongPath(const std::string& path) {
    char full[MAX_PATH] = {};
    const DWORD fullLength = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // With too small a buffer the call returns the size it needs, so a result of MAX_PATH or more
    // means that `full` holds no usable path.
    if (fullLength == 0 || fullLength >= MAX_PATH) return path;
    char longer[MAX_PATH] = {};
    const DWORD longLength = GetLongPathNameA(full, longer, MAX_PATH);
    // GetLongPathNameA needs a path that exists. For one that does not, the full path is returned
    // with any short names still in it.
    if (longLength == 0 || longLength >= MAX_PATH) return full;
    return longer;
}

namespace {

using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);

// Null on systems without it.
FinalPathFn FinalPathFunction() {
    static const auto finalPath = reinterpret_cast<FinalPathFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    return finalPath;
}

}  // namespace

std::string FinalPathOfHandle(HANDLE handle) {
    const FinalPathFn finalPath = FinalPathFunction();
    if (finalPath == nullptr || handle == INVALID_HANDLE_VALUE) return std::string();
    char buffer[MAX_PATH * 4] = {};
    const DWORD length = finalPath(handle, buffer, sizeof buffer, 0);
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

std::string Win32FileSystemPort::FinalPath(const std::string& path) {
    // Nothing is opened where the system could not tell anyway.
    if (FinalPathFunction() == nullptr) return std::string();
    UniqueFile handle(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle ? FinalPathOfHandle(handle.get()) : std::string();
}

std::uint32_t Win32FileSystemPort::FileAttributeBits(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    // Bits such as the folder attribute are masked out, so an ordinary file without these four
    // gives 0, as does a missing one. The result can be handed back to SetFileAttributeBits, which
    // accepts 0.
    return attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
}

bool Win32FileSystemPort::ScheduleRemovalAtRestart(const std::string& path) {
    // A null new name asks for deletion at the next restart. The request is stored in the
    // machine's part of the registry, so it needs administrator rights.
    return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

// The system keeps the removals for the restart as pairs of names in one
// value: the file in its "\\??\\" form, then an empty name.
void Win32FileSystemPort::CancelRemovalAtRestart(const std::string& path) {
    constexpr const char* SessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
    constexpr const char* Operations = "PendingFileRenameOperations";
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &opened) != ERROR_SUCCESS)
        return;
    UniqueHkey key(opened);
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and only learns the type and the size in bytes.
    if (RegQueryValueExA(key.get(), Operations, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ)
        return;
    std::string value(size, '\0');
    // If the value has grown since the first query, this call fails and the list is left
    // untouched.
    if (RegQueryValueExA(key.get(), Operations, nullptr, &type, reinterpret_cast<BYTE*>(&value[0]), &size) != ERROR_SUCCESS)
        return;
    value.resize(size);
    std::vector<std::string> names;
    for (std::size_t start = 0; start < value.size();) {
        const std::size_t end = value.find('\0', start);
        names.push_back(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // A multi-string ends with an empty string; the pairs come before it.
    while (!names.empty() && names.back().empty() && names.size() % 2 != 0) names.pop_back();
    const std::string target = "\\??\\" + path;
    std::string kept;
    bool dropped = false;
    for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
        // A pair with a second name is a rename and is kept, even for the same file. The names are
        // compared as text, so `path` has to be the full path that was scheduled.
        if (names[i + 1].empty() && EqualIgnoringCase(names[i], target)) {
            dropped = true;
            continue;
        }
        // The nulls are added as characters; as string literals they would add nothing, and the
        // names would run together.
        kept += names[i] + '\0' + names[i + 1] + '\0';
    }
    if (!dropped) return;
    // When no pair is left the value is deleted instead of being stored as an empty list.
    if (kept.empty()) {
        RegDeleteValueA(key.get(), Operations);
        return;
    }
    // The extra null ends the multi-string, and the size passed below includes it.
    kept += '\0';
    RegSetValueExA(key.get(), Operations, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                   static_cast<DWORD>(kept.size()));
}

bool Win32FileSystemPort::MakePrivateFolder(const std::string& path) {
    // Without elevation the folder simply gets the rights it inherits from its parent.
    return IsProcessElevated() ? CreatePrivateFolder(path) : CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool Win32FileSystemPort::MakeInstallFolder(const std::string& path) {
    return IsProcessElevated() ? CreateInstallFolder(path) : CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool Win32FileSystemPort::OthersMayWrite(const std::string& folder) {
    return IsProcessElevated() && WhoMayWriteFolder(folder) == FolderWriters::Others;
}

bool Win32FileSystemPort::GiveInstallFolderRights(const std::string& folder) {
    if (!IsProcessElevated()) return true;
    // A folder made by someone else keeps its owner, who may change the
    // rights again: the Administrators group takes it over.
    return GiveProgramFilesRights(folder) && WhoMayWriteFolder(folder) == FolderWriters::AdministratorsOnly;
}

// The count wraps to 0 after about 49.7 days, so times must be compared by unsigned subtraction:
// from 0xFFFFFFF0 to 0x10 is 32 ms.
std::uint32_t Win32ClockPort::Milliseconds() { return GetTickCount(); }

void Win32ClockPort::Pause(std::uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace suite
