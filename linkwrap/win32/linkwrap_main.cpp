// LinkWrap: started in place of the linker, runs it hidden and ends with its
// exit code. With Shift held down at start it shows what it does.

#include <windows.h>

#include "diagnostic_window.h"
#include "link_wrapper.h"
#include "system_library.h"
#include "win32_link_system.h"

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
