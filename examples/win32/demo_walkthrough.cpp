// make demo's walk through the sample product: installs it with the real
// Setup.exe, clicking Next on every page as a user would, shows what was
// installed, then removes it with the installed UnInstall.exe through both of
// its runs. On a real display every step can be watched.
//   demo_walkthrough SETUP_FOLDER

#include <windows.h>

#include <cstdio>
#include <string>

#include "common/registry.h"
#include "common/uninstall_log.h"
#include "common/win32/win32_registry.h"
#include "setup/wizard_pages.h"
#include "tests/support/test_files.h"
#include "tests/support/user_driver.h"
#include "uninstall/window_ids.h"

namespace {

using namespace suite;
using namespace suite::driver;

constexpr const char* Product = "Sample Viewer";
constexpr DWORD StepPauseMs = 800;  // long enough to watch each page

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool Install(const std::string& setupFolder) {
    TestProcess setup = TestProcess::Start(setupFolder + "Setup.exe", "", setupFolder);
    HWND window = WaitForWindow(Product, setup.id());
    if (window == nullptr) {
        Say("Setup.exe showed no window");
        return false;
    }
    HWND next = WaitForControl(window, wizard_id::Next);
    for (int page = 0; page < 12 && !setup.HasExited(); ++page) {
        // The installation page enables Next when the files are in place.
        if (!WaitUntil([&] { return setup.HasExited() || IsEnabled(next); }, 60000)) break;
        if (setup.HasExited()) break;
        HWND progress = FindControl(window, wizard_id::ProgressList);
        if (progress != nullptr && IsShown(progress)) {
            for (const std::string& line : ListBoxLines(progress)) Say("  | " + line);
        }
        Say("Setup: clicking \"" + WindowText(next) + "\"");
        Sleep(StepPauseMs);
        Click(next);
        // Finish closes the window; any other click shows the next page.
        if (WaitUntil([&] { return setup.HasExited() || !IsWindowVisible(window); }, StepPauseMs)) break;
    }
    const long code = setup.WaitForExit(30000);
    Say("Setup.exe ended with exit code " + std::to_string(code));
    return code == 0;
}

bool Uninstall(const std::string& uninstaller) {
    TestProcess confirmation = TestProcess::Start(uninstaller, "", "");
    HWND window = WaitForWindow(Product, confirmation.id());
    if (window == nullptr) {
        Say("UnInstall.exe showed no confirmation window");
        return false;
    }
    Say("UnInstall: \"" + WindowText(FindControl(window, uninstall_id::ConfirmText)) + "\" - clicking \"" +
        WindowText(FindControl(window, uninstall_id::Yes)) + "\"");
    Sleep(StepPauseMs);
    Click(FindControl(window, uninstall_id::Yes));
    confirmation.WaitForExit();

    // The removal run is the uninstaller's temporary copy, a process of its own.
    HWND progressWindow = WaitForWindow(Product);
    if (progressWindow == nullptr) {
        Say("the removal window did not open");
        return false;
    }
    HWND close = WaitForControl(progressWindow, uninstall_id::CloseButton);
    WaitUntil([&] { return IsEnabled(close); }, 60000);
    for (const std::string& line : ListBoxLines(FindControl(progressWindow, uninstall_id::ProgressList))) {
        Say("  | " + line);
    }
    Sleep(StepPauseMs);
    Say("UnInstall: clicking \"" + WindowText(close) + "\"");
    Click(close);
    return WaitForWindowGone(progressWindow);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_walkthrough SETUP_FOLDER\n");
        return 2;
    }
    std::string setupFolder = argv[1];
    if (setupFolder.back() != '\\') setupFolder += '\\';

    Win32RegistryPort registry;
    const std::string key = std::string(UninstallKeyPrefix) + Product;
    RegistryDeleteKeyTree(registry, HkeyLocalMachine, key, "");

    if (!Install(setupFolder)) return 1;
    const std::string uninstallString = RegistryReadValue(registry, HkeyLocalMachine, key, "UninstallString", "");
    if (uninstallString.empty()) {
        Say("the product was not registered");
        return 1;
    }
    std::string uninstaller = uninstallString;
    if (uninstaller.size() > 1 && uninstaller.front() == '"') uninstaller = uninstaller.substr(1, uninstaller.find('"', 1) - 1);
    const std::string installFolder = uninstaller.substr(0, uninstaller.rfind('\\') + 1);
    Say("Installed into " + installFolder + ", registered with UninstallString " + uninstallString);

    if (!Uninstall(uninstaller)) return 1;
    const bool gone = WaitUntil([&] { return !FolderExists(installFolder); }, 10000);
    const bool unregistered = RegistryReadValue(registry, HkeyLocalMachine, key, "DisplayName", "").empty();
    Say(std::string("Installation folder ") + (gone ? "removed" : "still there") + ", registration " +
        (unregistered ? "removed" : "still there"));
    return gone && unregistered ? 0 : 1;
}
