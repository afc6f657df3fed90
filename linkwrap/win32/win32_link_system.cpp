#include "linkwrap/win32/win32_link_system.h"

#include <windows.h>

#include <cstdint>

#include "common/win32/examine_path.h"
#include "common/win32/unique_handle.h"
#include "linkwrap/extra_arguments.h"

namespace suite::linkwrap {
namespace {

constexpr DWORD LinkerPollMs = 10;
constexpr DWORD LongestPath = 32768;

std::int32_t HandleNumber(HANDLE handle) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(handle));
}

}  // namespace

std::string Win32LinkSystem::CommandLine() {
    const char* line = GetCommandLineA();
    return line ? std::string(line) : std::string();
}

std::string Win32LinkSystem::ExecutablePath() {
    // A path longer than MAX_PATH comes back cut short: grow until it fits.
    std::string path;
    for (DWORD size = MAX_PATH; size <= LongestPath; size *= 2) {
        path.assign(size, '\0');
        const DWORD length = GetModuleFileNameA(nullptr, &path[0], size);
        if (length == 0) return std::string();
        if (length < size) {
            path.resize(length);
            return path;
        }
    }
    return std::string();
}

bool Win32LinkSystem::ShiftIsDown() {
    const auto state = static_cast<unsigned short>(GetKeyState(VK_SHIFT));
    if ((state & 0xFF00) != 0) return true;
    // A thread that has had no keyboard input yet may be given a blank key
    // state (Wine 8 does so until its first keyboard message), so a key held
    // since before the start counts by its physical state as well.
    const auto physical = static_cast<unsigned short>(GetAsyncKeyState(VK_SHIFT));
    return (physical & 0x8000) != 0;
}

bool Win32LinkSystem::SetCurrentFolder(const std::string& folder) {
    return SetCurrentDirectoryA(folder.c_str()) != FALSE;
}

std::string Win32LinkSystem::CurrentFolder() {
    char buffer[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    if (length == 0 || length >= MAX_PATH) return std::string();
    return std::string(buffer, length);
}

PathInfo Win32LinkSystem::Examine(const std::string& path) { return ExaminePath(path); }

bool Win32LinkSystem::ReadFirstLine(const std::string& path, std::string& line) {
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    FirstLineReader reader;
    char chunk[4096];
    DWORD got = 0;
    while (!reader.complete() && ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
        reader.Feed(chunk, got);
    }
    line = reader.line();
    return true;
}

bool Win32LinkSystem::RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

StandardHandles Win32LinkSystem::OwnStandardHandles() {
    STARTUPINFOA own = {};
    own.cb = sizeof own;
    GetStartupInfoA(&own);
    StandardHandles handles;
    handles.passed = (own.dwFlags & STARTF_USESTDHANDLES) != 0;
    handles.input = HandleNumber(own.hStdInput);
    handles.output = HandleNumber(own.hStdOutput);
    handles.error = HandleNumber(own.hStdError);
    return handles;
}

LinkerResult Win32LinkSystem::RunLinker(const std::string& commandLine, const std::string& workingFolder) {
    SECURITY_ATTRIBUTES security = {};
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = TRUE;

    STARTUPINFOA own = {};
    own.cb = sizeof own;
    GetStartupInfoA(&own);
    // Hidden; the caller's redirected handles go on to the linker, so that
    // its output reaches the caller directly.
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = (own.dwFlags & STARTF_USESTDHANDLES) | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = own.hStdInput;
    startup.hStdOutput = own.hStdOutput;
    startup.hStdError = own.hStdError;

    std::string mutableLine = commandLine;  // CreateProcessA may write into it
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &mutableLine[0], &security, &security, TRUE, NORMAL_PRIORITY_CLASS, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info)) {
        return LinkerResult{LinkerStatus::NotStarted, 0};
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);

    // The end is seen on the process handle, not by the exit code differing
    // from STILL_ACTIVE: a linker that ends with 259 would otherwise be
    // waited for forever.
    for (;;) {
        const DWORD waited = WaitForSingleObject(process.get(), LinkerPollMs);
        if (waited == WAIT_TIMEOUT) continue;
        DWORD exitCode = 0;
        if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(process.get(), &exitCode)) {
            return LinkerResult{LinkerStatus::Ended, exitCode};
        }
        return LinkerResult{LinkerStatus::ExitCodeLost, 0};
    }
}

}  // namespace suite::linkwrap
