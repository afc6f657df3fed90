#include "win32_removal.h"

#include <shlobj.h>

#include "directories.h"
#include "file_operations.h"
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

}  // namespace

bool Win32RemovalPort::RemoveFile(const std::string& path) { return files_.RemoveFile(path); }

std::int64_t Win32RemovalPort::FileSize(const std::string& path) { return files_.FileSize(path); }

void Win32RemovalPort::SetFileAttributeBits(const std::string& path, std::uint32_t bits) {
    files_.SetFileAttributeBits(path, bits);
}

bool Win32RemovalPort::IsFolderEmpty(const std::string& folder) { return suite::IsFolderEmpty(files_, folder); }

// Links inside are removed as links, never followed; a folder that is itself
// a link is only unlinked.
void Win32RemovalPort::DeleteFolderTree(const std::string& folder) { suite::DeleteFolderTree(files_, folder); }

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

std::uint32_t Win32RemovalPort::Milliseconds() { return clock_.Milliseconds(); }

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
