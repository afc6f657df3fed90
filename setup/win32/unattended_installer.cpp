#include "setup/win32/unattended_installer.h"

#include <windows.h>

#include "common/exit_codes.h"
#include "common/run_log.h"
#include "common/text.h"
#include "common/win32/folder_security.h"
#include "common/win32/gadgets.h"
#include "common/win32/interrupted_installation.h"
#include "common/win32/text_encoding.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_system.h"
#include "setup/install_driver.h"
#include "setup/macros.h"
#include "setup/settings_file.h"
#include "setup/unattended_run.h"
#include "setup/win32/free_space.h"
#include "setup/win32/start_program.h"
#include "setup/win32/wizard.h"
#include "setup/win32/win32_shortcut_writer.h"
#include "setup/wizard_pages.h"

namespace suite {
namespace {

// An interrupted installation of the product is undone first, answered yes;
// a running one of the same product ends this one. False after the log says
// why the run ends.
bool FinishEarlierInstallation(SetupParts& parts, int& exitCode) {
    const std::string& product = parts.settings.productName;
    const InterruptedInstallationOutcome earlier = UndoInterruptedInstallation(product, product, false);
    if (earlier.stillRunning) {
        parts.log.Line("another installation of " + product + " is running");
        exitCode = ExitAlreadyRunning;
        return false;
    }
    for (const std::string& line : earlier.lines) parts.log.Line(line);
    return true;
}

// The installation's steps to its end; with the window, its events between
// them, where Cancel, Escape and the close box stop the installation without
// a question.
void RunSteps(SetupParts& parts, bool window) {
    RunState& state = parts.state;
    constexpr double StepBudgetMs = 10;
    while (state.installState != InstallState::Finished && state.quitRequest == QuitRequest::KeepRunning) {
        if (window) {
            const gadgets::Event event = gadgets::PollEvent();
            if (event.kind != gadgets::EventKind::None) {
                parts.wizard.HandleEvent(event);
                if (state.quitRequest == QuitRequest::CancelRequested) {
                    parts.log.Line("cancelled");
                    parts.driver.CancelInstallation();
                    return;
                }
                continue;
            }
        }
        RunInstallSteps(parts, StepBudgetMs);
        if (window) parts.wizard.ShowProgressWhenDue();
    }
}

int RunUnattended(SetupParts& parts, const CommandLineSwitches& switches, const char* firstArgument) {
    RunLog& log = parts.log;
    RunState& state = parts.state;
    SetupSettings& settings = parts.settings;
    state.directories = ResolveBaseDirectories(parts.system, firstArgument);
    log.Value("command line", GetCommandLineA());
    if (RefuseDamagedImage(parts, parts.ui)) return ExitFailedUndone;
    if (LoadSettingsFile(parts.source, settings) != SettingsResult::Loaded) {
        log.Line(std::string(SettingsErrorTitle) + ": " + SettingsErrorText);
        return ExitBadStart;
    }
    log.Value("product", settings.productName);
    std::string languages;
    for (const LanguageTexts& language : settings.languages) {
        languages += (languages.empty() ? "" : ", ") + language.languageName;
    }
    log.Value("languages", languages);
    if (!HasAdministratorRights()) {
        log.Line("the installation needs the rights of an administrator");
        return ExitNeedsRights;
    }

    state.currentLanguage = settings.defaultLanguage;
    // As at the wizard's start: "%Language%" names the file's default language.
    state.directories.installDir = ExpandMacros(settings.installDirectory, parts.system, state.directories,
                                                TextsOfLanguage(settings, state.currentLanguage).languageName);
    const std::int32_t preselected = PreselectLanguage(state.currentLanguage, GetUserDefaultLangID(), settings.languages);
    const UnattendedChoices unattended =
        ChoicesFromSwitches(switches, settings, preselected, state.directories.installDir);
    if (!unattended.error.empty()) {
        log.Line(unattended.error);
        return ExitBadStart;
    }
    for (const std::string& reason : unattended.reasons) log.Line(reason);

    int exitCode = ExitDone;
    if (!FinishEarlierInstallation(parts, exitCode)) return exitCode;

    state.currentLanguage = unattended.choices.language;
    parts.unattended.SetOverwriteAnswer(unattended.overwrite);
    const bool window = ModeOf(switches) == UnattendedMode::Unattended;
    if (window) {
        if (!parts.wizard.Open()) {
            log.Line("the installation's window cannot be made");
            return ExitFailedUndone;
        }
        parts.wizard.ShowInstallationPage(unattended.choices.language);
        parts.unattended.ShowProgressIn(&parts.wizard);
    }
    state.page = WizardPage::Install;
    parts.driver.StartInstallation(unattended.choices);
    RunSteps(parts, window);
    if (window) {
        parts.wizard.ShowNewestProgress();
        parts.unattended.ShowProgressIn(nullptr);
        parts.wizard.Close();
    }
    const InstallOutcome& outcome = parts.driver.Outcome();
    if (outcome.end == InstallEnd::Completed && !settings.finalProgram.empty()) {
        const std::string& language = TextsOfLanguage(settings, state.currentLanguage).languageName;
        const std::string program = ExpandMacros(settings.finalProgram, parts.system, state.directories, language);
        const std::string parameters = ExpandMacros(settings.finalParameters, parts.system, state.directories, language);
        log.Line("program: " + program + " " + parameters);
        StartProgram(program, parameters, "", false);
    }
    // The copies of replaced files go with the run.
    parts.driver.DiscardKeptFiles();
    if (outcome.end == InstallEnd::Failed || outcome.end == InstallEnd::CancelledAndRolledBack) {
        log.Line(outcome.rollbackComplete ? "rolled back" : "rolled back but for files held open, which go at the next restart:");
        for (const std::string& file : outcome.leftBehind) log.Line("-- " + file);
    }
    return ExitCodeOf(outcome);
}

}  // namespace

void UnattendedInstallerUi::AppendProgressLine(const std::string& text) {
    UnattendedUi::AppendProgressLine(text);
    if (window_ != nullptr) window_->AppendProgressLine(text);
}

void UnattendedInstallerUi::StartProgram(const std::string& file, const std::string& parameters,
                                         const std::string& folder, bool wait) {
    LogLine("program: " + file + " " + parameters);
    if (window_ != nullptr) window_->ShowNewestProgress();
    suite::StartProgram(file, parameters, folder, wait);
}

bool UnattendedInstallerUi::FreeSpaceOf(const std::string& root, std::uint64_t& freeBytes) {
    return QueryFreeSpace(root, freeBytes);
}

int RunUnattendedInstaller(SetupParts& parts, const CommandLineSwitches& switches, const char* firstArgument) {
    if (switches.Has(SwitchName::Log) && !parts.log.Open(parts.files, switches.Value(SwitchName::Log), AnsiToUtf8)) {
        return ExitBadStart;
    }
    parts.ui.Select(parts.unattended);
    const int exitCode = RunUnattended(parts, switches, firstArgument);
    parts.log.Value("exit code", std::to_string(exitCode));
    return exitCode;
}

}  // namespace suite
