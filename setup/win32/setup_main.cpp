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

#include "common/command_switches.h"
#include "common/exit_codes.h"
#include "common/run_log.h"
#include "common/text.h"
#include "common/win32/file_io.h"
#include "common/win32/gadgets.h"
#include "common/win32/help_output.h"
#include "common/win32/interrupted_installation.h"
#include "common/win32/system_library.h"
#include "common/win32/text_encoding.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_system.h"
#include "setup/install_driver.h"
#include "setup/macros.h"
#include "setup/settings_file.h"
#include "setup/settings_format.h"
#include "setup/unattended_run.h"
#include "setup/win32/start_program.h"
#include "setup/win32/setup_parts.h"
#include "setup/win32/unattended_installer.h"
#include "setup/win32/win32_shortcut_writer.h"
#include "setup/win32/wizard.h"
#include "setup/wizard_pages.h"

namespace suite {
namespace {

// text with the directory macros expanded for the language showing now.
std::string Expand(SetupParts& parts, const std::string& text) {
    return ExpandMacros(text, parts.system, parts.state.directories, parts.wizard.CurrentTexts().languageName);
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

void RunInstaller(SetupParts& parts, const char* firstArgument) {
    RunState& state = parts.state;
    SetupSettings& settings = parts.settings;
    if (RefuseDamagedImage(parts, parts.messages)) return;
    state.directories = ResolveBaseDirectories(parts.system, firstArgument);

    // A file outside the format's limits gets the same message as a missing
    // one: the wizard could not show it, so nothing is installed from it.
    if (LoadSettingsFile(parts.source, settings) != SettingsResult::Loaded) {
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

// A start with switches: its exit code says how it ended.
int RunWithSwitches(const CommandLineSwitches& switches, const char* firstArgument) {
    const UnattendedMode mode = ModeOf(switches);
    std::vector<std::string> faults = switches.errors;
    if (faults.empty() && !switches.Has(SwitchName::Help) && mode == UnattendedMode::None) {
        faults.push_back("the switches need /mode:silent or /mode:unattended");
    }
    if (!faults.empty()) {
        std::string text;
        for (const std::string& fault : faults) text += fault + "\n";
        // Silent means no window: the log alone says why.
        if (mode == UnattendedMode::Silent) {
            RunLog log;
            Win32FilePort files;
            if (switches.Has(SwitchName::Log) && log.Open(files, switches.Value(SwitchName::Log), AnsiToUtf8)) {
                log.Value("command line", GetCommandLineA());
                for (const std::string& fault : faults) log.Line(fault);
                log.Value("exit code", std::to_string(ExitBadStart));
            }
        } else {
            MessageBoxA(nullptr, (text + "\n/help lists the switches.").c_str(), SettingsErrorTitle, MB_OK);
        }
        return ExitBadStart;
    }
    if (switches.Has(SwitchName::Help)) {
        ShowHelp(SettingsErrorTitle, UnattendedHelpText() + "\n", mode != UnattendedMode::Silent);
        return ExitDone;
    }
    std::unique_ptr<SetupParts> parts(new (std::nothrow) SetupParts);
    return parts ? RunUnattendedInstaller(*parts, switches, firstArgument) : ExitFailedUndone;
}

}  // namespace
}  // namespace suite

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything can load a library: the installer runs from download
    // folders, where a planted DLL must not be taken for a system one.
    suite::RestrictDllSearchToSystemDirectory();
    const suite::CommandLineSwitches switches =
        suite::ParseCommandLineSwitches(std::vector<std::string>(__argv + (__argc > 0 ? 1 : 0), __argv + __argc));
    // The first argument that is no switch names "%Current%".
    const char* firstArgument = switches.others.empty() ? nullptr : switches.others.front().c_str();
    if (!switches.switches.empty() || !switches.errors.empty()) return suite::RunWithSwitches(switches, firstArgument);
    // A start without any switch is the wizard's, and ends with 0 on every path.
    std::unique_ptr<suite::SetupParts> parts(new (std::nothrow) suite::SetupParts);
    if (parts) suite::RunInstaller(*parts, firstArgument);
    return 0;
}
