// Times the removal of an installed product as its user sees it: UnInstall.exe
// started in the installation folder, Yes in its confirmation window, then
// the removal run from the temporary copy until its close button is enabled.
// Prints the milliseconds from the click on Yes, then closes the window.
//   removal_timer FOLDER\ TITLE

#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/support/user_driver.h"
#include "uninstall/window_ids.h"

int main(int argc, char** argv) {
    using namespace suite::driver;
    namespace ids = suite::uninstall_id;
    if (argc != 3) return 2;
    const std::string folder = argv[1];
    const std::string title = argv[2];
    TestProcess confirmation = TestProcess::Start(folder + "UnInstall.exe", "", folder);
    HWND question = WaitForWindow(title, confirmation.id(), 60000);
    if (question == nullptr) return 1;
    HWND yes = WaitForControl(question, ids::Yes);
    if (yes == nullptr) return 1;
    const DWORD start = GetTickCount();
    Click(yes);
    // The removal window is the one of that title with the progress list.
    HWND removal = nullptr;
    if (!WaitUntil([&] {
            for (HWND candidate : TopWindows(0)) {
                HWND list = FindControl(candidate, ids::ProgressList);
                if (WindowTitle(candidate) == title && list != nullptr && ClassName(list) == "ListBox") {
                    removal = candidate;
                    return true;
                }
            }
            return false;
        }, 60000)) {
        return 1;
    }
    HWND close = WaitForControl(removal, ids::CloseButton);
    if (close == nullptr || !WaitUntil([&] { return IsEnabled(close); }, 7200000)) return 1;
    std::printf("%lu\n", static_cast<unsigned long>(GetTickCount() - start));
    Click(close);
    return 0;
}
