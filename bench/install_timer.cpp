// Times an installation as its user sees it, for the install benchmark:
//   install_timer wizard SETUP_FOLDER\ TITLE INSTALL_FOLDER\ (both folders end in "\")
//     Setup.exe through its pages (Next, the folder typed in, Install), timed
//     from the click that opens the progress page until the installation is
//     done (Next enabled, Back disabled); then Next to the closing page and
//     Finish.
//   install_timer nsis-window INSTALLER.EXE TITLE
//     an NSIS installer (its window's title starting with TITLE) with a directory page and an install page, timed from
//     the click on its Install button until its Close button is enabled;
//     then Close.
//   install_timer run PROGRAM [ARGUMENTS...]
//     a program that shows nothing (a silent installer or uninstaller), timed
//     from its start until it ends.
//   install_timer run-in FOLDER PROGRAM [ARGUMENTS...]
//     the same, started in FOLDER (Setup.exe finds its files in its current
//     folder, as when a script changes into the setup's folder first).
// Prints the milliseconds on success and exits 0; on any failure prints what
// went wrong to stderr and exits 1, with the program under test ended.

#include <windows.h>

#include <cstdio>
#include <string>

#include "setup/wizard_pages.h"
#include "tests/support/user_driver.h"

namespace {

using namespace suite::driver;

constexpr DWORD StartTimeoutMs = 60000;
constexpr DWORD PageTimeoutMs = 30000;
constexpr DWORD WorkTimeoutMs = 3 * 3600 * 1000;

int Fail(const char* what) {
    std::fprintf(stderr, "install_timer: %s\n", what);
    return 1;
}

int Report(DWORD milliseconds) {
    std::printf("%lu\n", static_cast<unsigned long>(milliseconds));
    return 0;
}

// A message box of the program (an error, the overwrite question) ends the
// measurement: the benchmark installs into an empty folder and asks nothing.
bool ShowsMessageBox(DWORD processId) {
    MessageBoxView box;
    if (!WaitForMessageBox(box, processId, 0)) return false;
    std::fprintf(stderr, "install_timer: message box \"%s\": %s\n", box.title.c_str(), box.text.c_str());
    return true;
}

int DriveWizard(const std::string& folder, const std::string& title, const std::string& installFolder) {
    namespace id = suite::wizard_id;
    TestProcess setup = TestProcess::Start(folder + "Setup.exe", "", folder);
    if (!setup.started()) return Fail("Setup.exe did not start");
    HWND window = WaitForWindow(title, setup.id(), StartTimeoutMs);
    if (window == nullptr) return Fail("no wizard window");
    HWND next = WaitForControl(window, id::Next);
    HWND back = WaitForControl(window, id::Back);
    HWND progress = WaitForControl(window, id::ProgressList);
    HWND directory = WaitForControl(window, id::DirectoryField);
    if (next == nullptr || back == nullptr || progress == nullptr || directory == nullptr) {
        return Fail("a wizard control is missing");
    }
    // Next on every page up to the progress page; the click that opens it is
    // the Install click, whichever page it was on.
    DWORD installClick = 0;
    for (int page = 0; !IsShown(progress); ++page) {
        if (page == 8) return Fail("no progress page after eight pages");
        if (!WaitUntil([&] { return IsEnabled(next) || setup.HasExited(); }, PageTimeoutMs) || setup.HasExited()) {
            return Fail("Next was not enabled");
        }
        if (IsShown(directory)) SetEditText(directory, installFolder);
        const std::string caption = WindowText(next);
        const bool onDirectoryPage = IsShown(directory);
        installClick = GetTickCount();
        Click(next);
        // The click shows another page: Next's caption or the shown controls change.
        WaitUntil(
            [&] {
                return IsShown(progress) || IsShown(directory) != onDirectoryPage || WindowText(next) != caption ||
                       setup.HasExited();
            },
            2000);
        if (ShowsMessageBox(setup.id())) return 1;
    }
    const bool done = WaitUntil(
        [&] {
            return (IsEnabled(next) && !IsEnabled(back)) || setup.HasExited() || ShowsMessageBox(setup.id());
        },
        WorkTimeoutMs);
    const DWORD elapsed = GetTickCount() - installClick;
    if (!done || setup.HasExited() || !IsEnabled(next)) return Fail("the installation did not finish");
    HWND finish = WaitForControl(window, id::FinishBox);
    Click(next);
    if (finish != nullptr && WaitUntil([&] { return IsShown(finish) || setup.HasExited(); }, PageTimeoutMs) &&
        !setup.HasExited()) {
        Click(next);
    }
    if (setup.WaitForExit(PageTimeoutMs) != 0) return Fail("Setup.exe did not end with exit code 0");
    return Report(elapsed);
}

int DriveNsisWindow(const std::string& program, const std::string& title) {
    // The identifiers of NSIS's outer window and of its install page.
    constexpr int NextButton = 1;
    constexpr int ProgressBar = 1004;
    TestProcess installer = TestProcess::Start(program, "", "");
    if (!installer.started()) return Fail("the installer did not start");
    // Its title is the caption and the page's name ("TITLE: Installation Folder").
    HWND window = nullptr;
    WaitUntil(
        [&] {
            for (HWND candidate : TopWindows(installer.id())) {
                if (WindowTitle(candidate).compare(0, title.size(), title) == 0) window = candidate;
            }
            return window != nullptr || installer.HasExited();
        },
        StartTimeoutMs);
    if (window == nullptr) return Fail("no installer window");
    HWND next = WaitForControl(window, NextButton);
    if (next == nullptr || !WaitUntil([&] { return IsEnabled(next); }, PageTimeoutMs)) {
        return Fail("no Install button");
    }
    const std::string installCaption = WindowText(next);
    const DWORD start = GetTickCount();
    Click(next);
    const bool done = WaitUntil(
        [&] {
            if (installer.HasExited()) return true;
            HWND bar = FindControl(window, ProgressBar);
            return bar != nullptr && IsShown(bar) && IsEnabled(next) && WindowText(next) != installCaption;
        },
        WorkTimeoutMs);
    const DWORD elapsed = GetTickCount() - start;
    if (!done || installer.HasExited()) return Fail("the installation did not finish");
    Click(next);
    if (installer.WaitForExit(PageTimeoutMs) != 0) return Fail("the installer did not end with exit code 0");
    return Report(elapsed);
}

int RunSilently(const std::string& program, const std::string& arguments, const std::string& folder) {
    const DWORD start = GetTickCount();
    TestProcess process = TestProcess::Start(program, arguments, folder);
    if (!process.started()) return Fail("the program did not start");
    const long code = process.WaitForExit(WorkTimeoutMs);
    const DWORD elapsed = GetTickCount() - start;
    if (code != 0) return Fail("the program did not end with exit code 0");
    return Report(elapsed);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "wizard" && argc == 5) return DriveWizard(argv[2], argv[3], argv[4]);
    if (mode == "nsis-window" && argc == 4) return DriveNsisWindow(argv[2], argv[3]);
    const bool inFolder = mode == "run-in";
    const int programAt = inFolder ? 3 : 2;
    if ((mode == "run" || inFolder) && argc > programAt) {
        std::string arguments;
        for (int i = programAt + 1; i < argc; ++i) {
            arguments += (i > programAt + 1 ? " " : "") + std::string(argv[i]);
        }
        return RunSilently(argv[programAt], arguments, inFolder ? argv[2] : "");
    }
    std::fprintf(stderr,
                 "usage: install_timer wizard SETUP_FOLDER\\ TITLE INSTALL_FOLDER\\\n"
                 "       install_timer nsis-window INSTALLER.EXE TITLE\n"
                 "       install_timer run PROGRAM [ARGUMENTS...]\n"
                 "       install_timer run-in FOLDER PROGRAM [ARGUMENTS...]\n");
    return 2;
}
