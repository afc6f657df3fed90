#include "setup/unattended_run.h"

#include "common/text.h"

namespace suite {
namespace {

std::string YesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

UnattendedMode ModeOf(const CommandLineSwitches& switches) {
    const std::string mode = switches.Value(SwitchName::Mode);
    if (EqualIgnoringCase(mode, "silent")) return UnattendedMode::Silent;
    if (EqualIgnoringCase(mode, "unattended")) return UnattendedMode::Unattended;
    return UnattendedMode::None;
}

UnattendedChoices ChoicesFromSwitches(const CommandLineSwitches& switches, const SetupSettings& settings,
                                      std::int32_t preselectedLanguage, const std::string& defaultFolder) {
    UnattendedChoices result;
    InstallChoices& choices = result.choices;
    auto fail = [&](const std::string& why) {
        if (result.error.empty()) result.error = why;
    };

    choices.language = preselectedLanguage;
    if (switches.Has(SwitchName::Lang)) {
        const std::string wanted = switches.Value(SwitchName::Lang);
        bool found = false;
        for (std::size_t i = 0; i < settings.languages.size() && !found; ++i) {
            if (EqualIgnoringCase(settings.languages[i].languageName, wanted)) {
                choices.language = static_cast<std::int32_t>(i);
                found = true;
            }
        }
        if (!found) fail("/lang:" + wanted + ": the setup has no such language");
    }
    result.reasons.push_back("language: " + TextsOfLanguage(settings, choices.language).languageName +
                             (switches.Has(SwitchName::Lang) ? " (from /lang)" : " (preselected)"));

    choices.folder = switches.Has(SwitchName::Dir) ? switches.Value(SwitchName::Dir) : defaultFolder;
    result.reasons.push_back("folder: " + choices.folder +
                             (switches.Has(SwitchName::Dir) ? " (from /dir)" : " (the setup's default)"));

    const std::size_t count = settings.components.size();
    for (const ComponentEntry& component : settings.components) choices.components.push_back(component.selected != 0);
    if (switches.Has(SwitchName::Components)) {
        const std::string list = switches.Value(SwitchName::Components);
        if (EqualIgnoringCase(list, "all")) {
            choices.components.assign(count, true);
        } else {
            choices.components.assign(count, false);
            for (const std::string& item : SwitchListItems(list)) {
                const std::uint32_t number = DecimalDigitsValue(item);
                if (number < 1 || number > count) {
                    fail("/components:" + list + ": the setup has no component " + item);
                    continue;
                }
                choices.components[number - 1] = true;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            const ComponentEntry& component = settings.components[i];
            if (component.changeable == 0 && choices.components[i] != (component.selected != 0)) {
                fail("/components:" + list + ": component " + std::to_string(i + 1) + " cannot be " +
                     (component.selected != 0 ? "left out" : "chosen"));
            }
        }
    }
    std::string chosen;
    for (std::size_t i = 0; i < count; ++i) {
        if (choices.components[i]) chosen += (chosen.empty() ? "" : ",") + std::to_string(i + 1);
    }
    result.reasons.push_back("components: " + (chosen.empty() ? std::string("none") : chosen) +
                             (switches.Has(SwitchName::Components) ? " (from /components)" : " (their first states)"));

    choices.programGroup = settings.programGroupDefault != 0;
    choices.desktop = settings.desktopDefault != 0;
    choices.quickLaunch = settings.quickLaunchDefault != 0;
    if (switches.Has(SwitchName::Shortcuts)) {
        choices.programGroup = choices.desktop = choices.quickLaunch = false;
        for (const std::string& item : SwitchListItems(switches.Value(SwitchName::Shortcuts))) {
            if (EqualIgnoringCase(item, "group")) choices.programGroup = true;
            if (EqualIgnoringCase(item, "desktop")) choices.desktop = true;
            if (EqualIgnoringCase(item, "quicklaunch")) choices.quickLaunch = true;
        }
    }
    result.reasons.push_back("shortcuts: program group " + YesNo(choices.programGroup) + ", desktop " +
                             YesNo(choices.desktop) + ", Quick Launch " + YesNo(choices.quickLaunch) +
                             (switches.Has(SwitchName::Shortcuts) ? " (from /shortcuts)" : " (their first states)"));

    const bool replace = EqualIgnoringCase(switches.Value(SwitchName::Overwrite), "replace");
    result.overwrite = replace ? OverwriteAnswer::YesToAll : OverwriteAnswer::NoToAll;
    result.reasons.push_back(std::string("files already there: ") + (replace ? "replaced" : "kept") +
                             (switches.Has(SwitchName::Overwrite) ? " (from /overwrite)" : " (the default)"));
    return result;
}

void UnattendedUi::ShowMessage(const std::string& title, const std::string& text) {
    log_.Line("message (" + title + "): " + ReplaceAll(text, "\n", " | "));
}

OverwriteAnswer UnattendedUi::AskOverwrite(const OverwriteQuestion& question) {
    const bool yes = overwrite_ == OverwriteAnswer::YesToAll;
    log_.Line("question: overwrite " + question.existingFile + " with " + question.newFile + "? " +
              (yes ? "yes" : "no"));
    return overwrite_;
}

bool UnattendedUi::AskYesNo(const std::string& title, const std::string& text) {
    (void)title;
    log_.Line("question: " + ReplaceAll(text, "\n", " | ") + " no");
    return false;
}

void UnattendedUi::AppendProgressLine(const std::string& text) {
    if (!text.empty()) log_.Line(text);
}

void UnattendedUi::ShowInstallationFinished() { log_.Line("installation finished"); }

std::string UnattendedHelpText() {
    return "Setup [FOLDER] [switches]\n\n"
           "FOLDER names %Current%, as before. Switches:\n"
           "/mode:silent\tinstall without any window or question\n"
           "/mode:unattended\tshow only the installation's progress\n"
           "/dir:FOLDER\tthe installation folder\n"
           "/components:LIST\tthe components' numbers (1, 2, ...) separated by commas, or all\n"
           "/shortcuts:LIST\tgroup, desktop, quicklaunch separated by commas, or none\n"
           "/lang:NAME\ta language of the setup\n"
           "/overwrite:keep|replace\tthe answer to every overwrite question (keep)\n"
           "/log:FILE\ta log of the run\n"
           "/help\tthis text\n\n"
           "Exit codes: 0 installed; 1 wrong command line or unreadable Settings; 2 cancelled, nothing changed; "
           "3 failed, everything undone; 4 failed, something left (see the log); 5 another installation of the "
           "product is running; 6 the installation needs rights this process does not have.";
}

}  // namespace suite
