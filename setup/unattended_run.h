#pragma once
// An installation that no person answers: started with "/mode:silent" (no
// window at all) or "/mode:unattended". Its choices come from the switches,
// and where a switch is missing from what the wizard would show first; every
// question has its answer fixed beforehand, and every message goes to the
// run's log instead of a window.

#include <cstdint>
#include <string>
#include <vector>

#include "common/command_switches.h"
#include "common/run_log.h"
#include "setup/install_choices.h"
#include "setup/installer_ui.h"
#include "setup/settings.h"

namespace suite {

enum class UnattendedMode { None, Silent, Unattended };
UnattendedMode ModeOf(const CommandLineSwitches& switches);

struct UnattendedChoices {
    InstallChoices choices;
    OverwriteAnswer overwrite = OverwriteAnswer::NoToAll;   // the answer to every overwrite question
    // One line per choice and where it came from, for the log.
    std::vector<std::string> reasons;
    // Why the switches do not fit these Settings; "" when they do.
    std::string error;
};

// The choices of an unattended run: the language from "/lang" (a language's
// name in the Settings, letter case aside) or the one preselected; the folder
// from "/dir" or the default the directory page shows; the components from
// "/components" (1-based numbers, or "all") or their first states, a
// component the user may not change always as the Settings give it (naming
// one that is off is an error, as is leaving out one that is on); the
// shortcuts from "/shortcuts" or their first states; "/overwrite:replace"
// answers every overwrite question with yes, else with no.
UnattendedChoices ChoicesFromSwitches(const CommandLineSwitches& switches, const SetupSettings& settings,
                                      std::int32_t preselectedLanguage, const std::string& defaultFolder);

// The installer's user interface of an unattended run: the fixed answers,
// the progress lines and messages into the log. Starting programs and the
// free space are the system's, given by the program.
class UnattendedUi : public InstallerUi {
public:
    UnattendedUi(RunLog& log, OverwriteAnswer overwrite) : log_(log), overwrite_(overwrite) {}

    void ShowMessage(const std::string& title, const std::string& text) override;
    OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) override;
    // The rollback's folder question: the folder stays, as that loses nothing.
    bool AskYesNo(const std::string& title, const std::string& text) override;
    void AppendProgressLine(const std::string& text) override;
    void PlayAsteriskSound() override {}
    void ShowInstallationFinished() override;
    // Known once the switches are read against the Settings.
    void SetOverwriteAnswer(OverwriteAnswer answer) { overwrite_ = answer; }

protected:
    void LogLine(const std::string& text) { log_.Line(text); }

private:
    RunLog& log_;
    OverwriteAnswer overwrite_;
};

// The message box text that "/help" shows: the switches and the exit codes.
std::string UnattendedHelpText();

}  // namespace suite
