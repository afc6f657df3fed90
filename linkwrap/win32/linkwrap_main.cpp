// LinkWrap: started in place of the linker, runs it hidden and ends with its
// exit code. With Shift held down at start it shows what it does.

#include <windows.h>

#include "common/win32/system_library.h"
#include "linkwrap/link_wrapper.h"
#include "linkwrap/win32/diagnostic_window.h"
#include "linkwrap/win32/win32_link_system.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything can load a library: the wrapper works in its own
    // folder, where a planted DLL must not be taken for a system one.
    suite::RestrictDllSearchToSystemDirectory();
    using namespace suite::linkwrap;
    static DiagnosticWindow diagnostic;
    Win32LinkSystem system;
    const std::uint32_t exitCode = RunLinkWrap(system, diagnostic);
    ExitProcess(exitCode);
}
