// The installer's process: start-up in order, the one event loop that runs
// the wizard and, between window events, the installation, the cancel
// question, the final program, and the exit code 0 that every path ends with.

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "file_io.h"
#include "gadgets.h"
#include "installer.h"
#include "interrupted_installation.h"
#include "system_library.h"
#include "wizard.h"
#include "wizard_pages.h"

namespace suite {
namespace {

constexpr const char* BannerFileName = "Logo.bmp";
constexpr int BannerWidth = 590;
constexpr int BannerHeight = 60;

// "Settings" is found by relative name, in the process's current folder.
SettingsResult LoadSettings(SetupSettings& settings) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(SettingsFileName, bytes)) return SettingsResult::CannotOpen;
    return ParseSettings(bytes.data(), bytes.size(), settings);
}

// Installation steps for about budgetMs, so that a window event waits at
// most that long (plus one step): asking the window system for events
// between every two small files would cost more than the files.
void RunInstallSteps(Installer& installer, double budgetMs) {
    const RunState& state = installer.state;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const double ticksPerMs = static_cast<double>(frequency.QuadPart) / 1000.0;
    do {
        RunInstallStep(installer);
        if (state.page != InstallPage || state.installState == Finished || state.quitRequest != KeepRunning) return;
        QueryPerformanceCounter(&now);
    } while (static_cast<double>(now.QuadPart - start.QuadPart) < budgetMs * ticksPerMs);
}

// The next window event; on the installation page, installation steps for
// each time the window has none waiting.
gadgets::Event NextEvent(Installer& installer) {
    constexpr double StepBudgetMs = 10;
    RunState& state = installer.state;
    if (state.page != InstallPage || state.installState == Finished) return gadgets::WaitEvent();
    for (;;) {
        const gadgets::Event event = gadgets::PollEvent();
        if (event.kind != gadgets::EventKind::None) return event;
        RunInstallSteps(installer, StepBudgetMs);
        ShowProgressWhenDue(installer);
        if (state.installState == Finished || state.quitRequest != KeepRunning) return event;
    }
}

void RunEventLoop(Installer& installer) {
    RunState& state = installer.state;
    while (state.quitRequest == KeepRunning) {
        HandleEvent(installer, NextEvent(installer));
        if (state.quitRequest != CancelRequested) continue;
        ShowNewestProgress(installer);
        if (!gadgets::MessageYesNo(MainWindow(installer), installer.settings.productName,
                                   CurrentTexts(installer).cancelQuestion)) {
            state.quitRequest = KeepRunning;  // an installation goes on where it stopped
            continue;
        }
        if (state.page == InstallPage) CancelInstallation(installer);
        break;
    }
}

void RunInstaller(Installer& installer) {
    RunState& state = installer.state;
    const char* firstArgument = __argc > 1 ? __argv[1] : nullptr;
    state.directories = ResolveBaseDirectories(installer.system, firstArgument);

    // A file outside the format's limits gets the same message as a missing
    // one: the wizard could not show it, so nothing is installed from it.
    if (LoadSettings(installer.settings) != SettingsResult::Loaded) {
        installer.messages.ShowMessage(SettingsErrorTitle, SettingsErrorText);
        return;
    }
    state.currentLanguage = installer.settings.defaultLanguage;
    UndoInterruptedInstallation(installer.settings.productName, installer.settings.productName);

    HBITMAP banner = gadgets::LoadBitmapFile(BannerFileName);
    if (banner == nullptr) banner = gadgets::FilledBitmap(BannerWidth, BannerHeight, RGB(0, 0, 0));
    installer.wizard.banner.reset(banner);

    // "%Language%" names the file's default language here, before the wizard
    // preselects or the user picks another.
    state.directories.installDir = ExpandInstallerMacros(installer, installer.settings.installDirectory);

    gadgets::WindowOptions options;
    options.visible = false;  // shown once the first page is in place
    installer.wizard.window.reset(gadgets::OpenWindow(installer.settings.productName, 600, 400, options));
    if (!installer.wizard.window) return;
    if (!BuildWizard(installer)) return;  // the window closes with the installer object

    ShowPage(installer, FirstPage(installer.settings));
    gadgets::Show(MainWindow(installer), true);
    gadgets::Activate(MainWindow(installer));
    RunEventLoop(installer);

    installer.wizard.window.reset();
    if (state.quitRequest == Completed && !installer.settings.finalProgram.empty()) {
        const std::string program = ExpandInstallerMacros(installer, installer.settings.finalProgram);
        StartProgram(program, ExpandInstallerMacros(installer, installer.settings.finalParameters), "", false);
    }
}

}  // namespace
}  // namespace suite

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything can load a library: the installer runs from download
    // folders, where a planted DLL must not be taken for a system one.
    suite::RestrictDllSearchToSystemDirectory();
    std::unique_ptr<suite::Installer> installer(new (std::nothrow) suite::Installer);
    if (installer) suite::RunInstaller(*installer);
    return 0;
}
