// packtool on Win32.

#include <iostream>
#include <string>
#include <vector>

#include "tools/packtool.h"
#include "tools/win32/win32_system_tools.h"

// Passes the arguments after the program name, the Win32 system and the standard streams to
// RunPackTool and returns its result.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto system = suite::MakeWin32ToolSystem();
    return suite::RunPackTool(args, *system, std::cout, std::cerr);
}
