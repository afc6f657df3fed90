#include "common/win32/help_output.h"

#include <windows.h>

#include "common/win32/unique_handle.h"

namespace suite {
namespace {

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool WriteAll(HANDLE handle, const std::string& text) {
    DWORD written = 0;
    return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// A handle the caller passed as standard output: a GUI program started
// without one has none, or a value that names nothing.
bool WriteToStandardOutput(const std::string& text) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE || GetFileType(output) == FILE_TYPE_UNKNOWN) return false;
    return WriteAll(output, text);
}

// AttachConsole is there from Windows XP on: looked up at run time.
bool WriteToParentsConsole(const std::string& text) {
    using AttachConsoleFn = BOOL(WINAPI*)(DWORD);
    const auto attach = reinterpret_cast<AttachConsoleFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "AttachConsole")));
    if (attach == nullptr || !attach(ATTACH_PARENT_PROCESS)) return false;
    bool written = false;
    {
        UniqueFile console(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
        // The prompt the interpreter already showed stays above the text.
        written = console && WriteAll(console.get(), "\r\n" + text);
    }
    FreeConsole();
    return written;
}

}  // namespace

void ShowHelp(const std::string& title, const std::string& text, bool mayOpenWindow) {
    const std::string lines = WithCrLf(text);
    if (WriteToStandardOutput(lines) || WriteToParentsConsole(lines) || !mayOpenWindow) return;
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace suite
