// The installer's process: its parts composed (the system's ports, the
// wizard and the driver, which talks to the wizard as its user interface),
// start-up in order, the one event loop that runs the wizard and, between
// window events, the installation, the cancel question, the final program,
// and the exit code 0 that every path ends with.

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "common/win32/file_io.h"
#include "common/win32/gadgets.h"
#include "common/win32/interrupted_installation.h"
#include "common/win32/system_library.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_system.h"
#include "setup/install_driver.h"
#include "setup/macros.h"
#include "setup/win32/start_program.h"
#include "setup/win32/win32_shortcut_writer.h"
#include "setup/win32/wizard.h"
#include "setup/wizard_pages.h"

namespace suite {
namespace {

// The process's parts, made in this order and gone in the reverse one.
struct SetupParts {
    Win32SystemPort system;
    Win32MessagePort messages;
    Win32FilePort files;
    Win32FileSystemPort fileSystem;
    Win32ClockPort clock;
    Win32ShortcutWriter shortcuts;
    SetupSettings settings;
    RunState state;
    Wizard wizard{settings, state};
    InstallDriver driver{settings, state, InstallerPorts{system, files, fileSystem, clock, wizard, shortcuts}};
};

// "Settings" is found by relative name, in the process's current folder.
SettingsResult LoadSettings(SetupSettings& settings) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(SettingsFileName, bytes)) return SettingsResult::CannotOpen;
    return ParseSettings(bytes.data(), bytes.size(), settings);
}

// text with the directory macros expanded for the language showing now.
std::string Expand(SetupParts& parts, const std::string& text) {
    return ExpandMacros(text, parts.system, parts.state.directories, parts.wizard.CurrentTexts().languageName);
}

// Installation steps for about budgetMs, so that a window event waits at
// most that long (plus one step): asking the window system for events
// between every two small files would cost more than the files.
void RunInstallSteps(SetupParts& parts, double budgetMs) {
    const RunState& state = parts.state;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const double ticksPerMs = static_cast<double>(frequency.QuadPart) / 1000.0;
    do {
        parts.driver.RunInstallStep();
        if (state.page != WizardPage::Install || state.installState == InstallState::Finished ||
            state.quitRequest != QuitRequest::KeepRunning) {
            return;
        }
        QueryPerformanceCounter(&now);
    } while (static_cast<double>(now.QuadPart - start.QuadPart) < budgetMs * ticksPerMs);
}

// The next window event; on the installation page, installation steps for
// each time the window has none waiting.
gadgets::Event NextEvent(SetupParts& parts) {
    constexpr double StepBudgetMs = 10;
    RunState& state = parts.state;
    if (state.page != WizardPage::Install || state.installState == InstallState::Finished) return gadgets::WaitEvent();
    for (;;) {
        const gadgets::Event event = gadgets::PollEvent();
        if (event.kind != gadgets::EventKind::None) return event;
        RunInstallSteps(parts, StepBudgetMs);
        parts.wizard.ShowProgressWhenDue();
        if (state.installState == InstallState::Finished || state.quitRequest != QuitRequest::KeepRunning) return event;
    }
}

void RunEventLoop(SetupParts& parts) {
    RunState& state = parts.state;
    Wizard& wizard = parts.wizard;
    while (state.quitRequest == QuitRequest::KeepRunning) {
        if (wizard.HandleEvent(NextEvent(parts))) parts.driver.StartInstallation(wizard.Choices());
        if (state.quitRequest != QuitRequest::CancelRequested) continue;
        wizard.ShowNewestProgress();
        if (!gadgets::MessageYesNo(wizard.MainWindow(), parts.settings.productName,
                                   wizard.CurrentTexts().cancelQuestion)) {
            state.quitRequest = QuitRequest::KeepRunning;  // an installation goes on where it stopped
            continue;
        }
        if (state.page == WizardPage::Install) parts.driver.CancelInstallation();
        break;
    }
}

void RunInstaller(SetupParts& parts) {
    RunState& state = parts.state;
    SetupSettings& settings = parts.settings;
    const char* firstArgument = __argc > 1 ? __argv[1] : nullptr;
    state.directories = ResolveBaseDirectories(parts.system, firstArgument);

    // A file outside the format's limits gets the same message as a missing
    // one: the wizard could not show it, so nothing is installed from it.
    if (LoadSettings(settings) != SettingsResult::Loaded) {
        parts.messages.ShowMessage(SettingsErrorTitle, SettingsErrorText);
        return;
    }
    state.currentLanguage = settings.defaultLanguage;
    // An installation ended by force is undone first, once the user agrees;
    // without that nothing else may happen, so that its journal stays whole.
    if (UndoInterruptedInstallation(settings.productName, settings.productName) ==
        InterruptedInstallationAnswer::Stop) {
        return;
    }

    // "%Language%" names the file's default language here, before the wizard
    // preselects or the user picks another.
    state.directories.installDir = Expand(parts, settings.installDirectory);

    if (!parts.wizard.Open()) return;  // the window closes with the wizard
    parts.wizard.ShowFirstPage();
    RunEventLoop(parts);

    parts.wizard.Close();
    if (state.quitRequest == QuitRequest::Completed && !settings.finalProgram.empty()) {
        const std::string program = Expand(parts, settings.finalProgram);
        StartProgram(program, Expand(parts, settings.finalParameters), "", false);
    }
    // The copies of replaced files go with the process.
    parts.driver.DiscardKeptFiles();
}

}  // namespace
}  // namespace suite

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything can load a library: the installer runs from download
    // folders, where a planted DLL must not be taken for a system one.
    suite::RestrictDllSearchToSystemDirectory();
    std::unique_ptr<suite::SetupParts> parts(new (std::nothrow) suite::SetupParts);
    if (parts) suite::RunInstaller(*parts);
    return 0;
}
