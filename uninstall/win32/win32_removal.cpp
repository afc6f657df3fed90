#include "win32_removal.h"

#include <shlobj.h>

#include "directories.h"
#include "gadgets.h"
#include "unique_handle.h"

namespace suite {
namespace {

// CSIDL numbers of the shell folders that are protected besides the
// Windows, system and Program Files folders.
constexpr int ProtectedShellFolders[] = {
    CSIDL_DESKTOP, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PROGRAMS,
    CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROFILE,
};

// The path with every link on the way resolved, where the system can tell
// (GetFinalPathNameByHandleA exists from Windows Vista on); else "".
std::string FinalPath(const std::string& path) {
    using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    static const auto finalPath = reinterpret_cast<FinalPathFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    if (finalPath == nullptr) return std::string();
    UniqueFile handle(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return std::string();
    char buffer[MAX_PATH * 4] = {};
    const DWORD length = finalPath(handle.get(), buffer, sizeof buffer, 0);
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

bool IsLinkAttributes(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Removes a junction or symbolic link itself, never what it points to: a
// link to a folder goes with RemoveDirectory, a link to a file with DeleteFile.
void RemoveLink(const std::string& path, DWORD attributes) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryA(path.c_str());
    } else {
        DeleteFileA(path.c_str());
    }
}

void DeleteTree(const std::string& folder) {
    const std::string base = (!folder.empty() && folder.back() == '\\') ? folder : folder + "\\";
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA((base + "*.*").c_str(), &found));
    if (search) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = base + name;
            if (IsLinkAttributes(found.dwFileAttributes)) {
                RemoveLink(path, found.dwFileAttributes);
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(path);
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search.get(), &found));
    }
    search.reset();
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

bool Win32RemovalPort::RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::int64_t Win32RemovalPort::FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -2;
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void Win32RemovalPort::SetFileAttributeBits(const std::string& path, std::uint32_t bits) {
    SetFileAttributesA(path.c_str(), bits == 0 ? FILE_ATTRIBUTE_NORMAL : bits);
}

bool Win32RemovalPort::IsFolderEmpty(const std::string& folder) {
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
    pattern += "*.*";
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA(pattern.c_str(), &found));
    if (!search) return false;
    do {
        if (found.cFileName[0] != '.') return false;
    } while (FindNextFileA(search.get(), &found));
    return true;
}

void Win32RemovalPort::DeleteFolderTree(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    if (IsLinkAttributes(attributes)) {
        RemoveLink(folder, attributes);  // a listed folder that is itself a link is only unlinked
        return;
    }
    DeleteTree(folder);
}

std::vector<std::string> Win32RemovalPort::PathForms(const std::string& path) {
    std::vector<std::string> forms;
    char buffer[MAX_PATH * 4] = {};
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, &filePart);
    forms.push_back(length == 0 || length >= sizeof buffer ? path : std::string(buffer, length));
    const std::string final = FinalPath(path);
    if (!final.empty()) forms.push_back(final);
    return forms;
}

bool Win32RemovalPort::AskYesNo(const std::string& title, const std::string& text) {
    return gadgets::MessageYesNo(window_, title, text);
}

void Win32RemovalPort::AddProgressLine(const std::string& text) {
    const int index = gadgets::AddLine(list_, text);
    if (index >= 0) gadgets::SetTopLine(list_, index);
    gadgets::RepaintNow(list_);
    DrainEvents();
}

std::uint32_t Win32RemovalPort::Milliseconds() { return GetTickCount(); }

void Win32RemovalPort::Pause(std::uint32_t milliseconds) {
    // The window stays painted meanwhile; what the user does is discarded.
    const DWORD start = GetTickCount();
    for (;;) {
        DrainEvents();
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    }
}

void DrainEvents() {
    while (gadgets::PollEvent().kind != gadgets::EventKind::None) {
    }
}

ProtectedFolders SystemProtectedFolders(SystemPort& system) {
    ProtectedFolders folders;
    // Each as the system names it and as it is reached through its links.
    auto add = [&folders](const std::string& folder) {
        folders.Add(folder);
        if (!folder.empty()) folders.Add(FinalPath(folder));
    };
    add(ResolveDirectory(system, DirWindows));
    add(ResolveDirectory(system, DirSystem));
    add(ResolveDirectory(system, DirProgramFiles));
    for (int shellFolder : ProtectedShellFolders) add(ResolveDirectory(system, shellFolder));
    // Every user's profile lies beside the current one.
    const std::string profile = ResolveDirectory(system, CSIDL_PROFILE);
    if (!profile.empty()) {
        const std::string withoutBackslash = profile.substr(0, profile.size() - 1);
        const std::size_t slash = withoutBackslash.rfind('\\');
        if (slash != std::string::npos) folders.AddEveryChildOf(withoutBackslash.substr(0, slash + 1));
    }
    return folders;
}

}  // namespace suite
