#include "uninstall/win32/win32_removal.h"

#include <shlobj.h>

#include "common/directories.h"
#include "common/file_port.h"
#include "common/file_operations.h"
#include "common/log_digest.h"
#include "common/path_names.h"
#include "common/registry.h"
#include "common/uninstall_log.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/gadgets.h"
#include "common/win32/unique_handle.h"
#include "uninstall/win32/link_safe_files.h"

namespace suite {
namespace {

// The shell's folder numbers run from 0 to 0x3F; those without a folder on
// disk give no path.
constexpr int LastShellFolder = 0x3F;
constexpr const char* ProfileListKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

std::string ExpandedEnvironment(const std::string& text) {
    char buffer[MAX_PATH * 4] = {};
    const DWORD length = ExpandEnvironmentStringsA(text.c_str(), buffer, sizeof buffer);
    if (length == 0 || length > sizeof buffer) return std::string();
    return std::string(buffer);
}

std::string EnvironmentFolder(const char* name) {
    char buffer[MAX_PATH * 4] = {};
    const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

}  // namespace

void Win32RemovalPort::MoveAsideWhileRunning(const std::string& program, const std::string& newPath) {
    runningProgram_ = ComparableLogPath(program);
    movedProgram_ = newPath;
}

DeleteAttempt Win32RemovalPort::RemoveFile(const std::string& path) {
    const DeleteAttempt attempt = safeFiles_.RemoveFile(path);
    if (attempt != DeleteAttempt::Failed || runningProgram_.empty() || ComparableLogPath(path) != runningProgram_ ||
        !safeFiles_.MoveAside(path, movedProgram_)) {
        return attempt;
    }
    runningProgram_.clear();
    return DeleteAttempt::Deleted;
}

PathState Win32RemovalPort::StateOf(const std::string& path) { return StateOfPath(path); }

void Win32RemovalPort::SetFileAttributeBits(const std::string& path, std::uint32_t bits) {
    safeFiles_.SetAttributes(path, bits);
}

bool Win32RemovalPort::IsFolderEmpty(const std::string& folder) { return suite::IsFolderEmpty(files_, folder); }

void Win32RemovalPort::RemoveEmptyFolder(const std::string& folder) { safeFiles_.RemoveEmptyFolder(folder); }

void Win32RemovalPort::RemoveEmptyFolders(const std::string& folder) { safeFiles_.RemoveEmptyFolders(folder); }

void Win32RemovalPort::DeleteFolderTree(const std::string& folder, const std::set<std::string>& keep) {
    safeFiles_.DeleteTree(folder, keep);
}

std::vector<std::string> Win32RemovalPort::FindUninstallLogs(const std::string& folder, bool wholeTree) {
    return safeFiles_.FindUninstallLogs(folder, wholeTree);
}

bool Win32RemovalPort::ReadSmallFile(const std::string& path, std::string& bytes) {
    // Refused by its size before anything is read: a planted giant costs nothing.
    Win32FilePort files;
    return ReadWholePortFile(files, path, MaxLogBytes, bytes);
}

std::vector<std::string> Win32RemovalPort::PathForms(const std::string& path) {
    std::vector<std::string> forms;
    char buffer[MAX_PATH * 4] = {};
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, &filePart);
    const std::string full = length == 0 || length >= sizeof buffer ? path : std::string(buffer, length);
    forms.push_back(full);
    // Every link and short (8.3) name resolved; where the system cannot tell,
    // the short names alone (a listing of every folder on the way, slow).
    const std::string final = files_.FinalPath(path);
    forms.push_back(final.empty() ? files_.FullLongPath(path) : final);
    return forms;
}

bool Win32RemovalPort::AskYesNo(const std::string& title, const std::string& text) {
    ShowNewestLine();
    return gadgets::MessageYesNo(window_, title, text);
}

void Win32RemovalPort::AddProgressLine(const std::string& text) {
    if (progress_.Add(text)) DrainEvents();
}

void Win32RemovalPort::ShowNewestLine() {
    progress_.ShowNewest();
    DrainEvents();
}

std::uint32_t Win32RemovalPort::Milliseconds() { return clock_.Milliseconds(); }

void Win32RemovalPort::Pause(std::uint32_t milliseconds) {
    ShowNewestLine();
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

ProtectedFolders SystemProtectedFolders(SystemPort& system, std::set<std::string>& systemLinks) {
    ProtectedFolders folders;
    // Each as the system names it and as it is reached through its links,
    // short names resolved (the same forms PathForms gives).
    auto add = [&folders, &systemLinks](const std::string& folder) {
        if (folder.empty()) return;
        folders.AddTree(folder);
        const std::string named = FolderToOpen(folder);
        if (IsLinkByName(named)) systemLinks.insert(ComparableLogPath(named));
        Win32FileSystemPort files;
        const std::string final = files.FinalPath(folder);
        folders.AddTree(final.empty() ? files.FullLongPath(folder) : final);
    };
    add(ResolveDirectory(system, DirWindows));
    add(ResolveDirectory(system, DirSystem));
    char wow64[MAX_PATH + 1] = {};
    using Wow64DirectoryFn = UINT(WINAPI*)(LPSTR, UINT);
    const auto wow64Directory = reinterpret_cast<Wow64DirectoryFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemWow64DirectoryA")));
    if (wow64Directory != nullptr && wow64Directory(wow64, MAX_PATH) != 0) add(wow64);
    add(ResolveDirectory(system, DirProgramFiles));
    // The 64-bit views, which a 32-bit program's own queries do not name.
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "CommonProgramFiles",
                             "CommonProgramFiles(x86)", "CommonProgramW6432", "ProgramData", "ALLUSERSPROFILE",
                             "PUBLIC", "SystemRoot", "windir"}) {
        add(EnvironmentFolder(name));
    }
    for (int shellFolder = 0; shellFolder <= LastShellFolder; ++shellFolder) {
        add(ResolveDirectory(system, shellFolder));
    }
    // The profiles' folder and every profile on this machine, not only the
    // current user's: a folder beside them is not a profile for that.
    RegistryPort& registry = system.Registry();
    for (const char* value : {"ProfilesDirectory", "Default", "DefaultUserProfile", "Public", "AllUsersProfile"}) {
        std::string folder = ExpandedEnvironment(RegistryReadValue(registry, HkeyLocalMachine, ProfileListKey, value, ""));
        if (!folder.empty() && folder.find('\\') == std::string::npos) {
            // Older systems give the two profiles of all users by their name alone.
            folder = ExpandedEnvironment(RegistryReadValue(registry, HkeyLocalMachine, ProfileListKey,
                                                           "ProfilesDirectory", "")) + "\\" + folder;
        }
        add(folder);
    }
    for (std::uint32_t index = 0;; ++index) {
        const std::string sid = RegistryEnumSubKey(registry, HkeyLocalMachine, ProfileListKey, index, "");
        if (sid.empty()) break;
        add(ExpandedEnvironment(RegistryReadValue(registry, HkeyLocalMachine, std::string(ProfileListKey) + "\\" + sid,
                                                  "ProfileImagePath", "")));
    }
    const std::string profile = ResolveDirectory(system, CSIDL_PROFILE);
    if (profile.size() > 1) add(ParentFolder(profile));
    return folders;
}

}  // namespace suite
