// Times one removal run of UnInstall.exe, started in the installation folder
// as "/Uninstall 0": from its start until its close button is enabled, then
// closes it. Prints the milliseconds.
//   removal_timer FOLDER\ TITLE

#include <windows.h>

#include <cstdio>
#include <string>

#include "user_driver.h"
#include "window_ids.h"

int main(int argc, char** argv) {
    using namespace suite::driver;
    if (argc != 3) return 2;
    const std::string folder = argv[1];
    const DWORD start = GetTickCount();
    TestProcess removal = TestProcess::Start(folder + "UnInstall.exe", "/Uninstall 0", folder);
    HWND window = nullptr;
    if (!WaitUntil([&] { return (window = WaitForWindow(argv[2], removal.id(), 0)) != nullptr; }, 600000)) return 1;
    HWND close = WaitForControl(window, suite::uninstall_id::CloseButton);
    if (close == nullptr || !WaitUntil([&] { return IsEnabled(close); }, 7200000)) return 1;
    std::printf("%lu\n", static_cast<unsigned long>(GetTickCount() - start));
    Click(close);
    return removal.WaitForExit(20000) == 0 ? 0 : 1;
}
