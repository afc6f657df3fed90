#include "uninstall/removal_switches.h"

#include "common/command_switches.h"
#include "common/exit_codes.h"
#include "common/text.h"

namespace suite {
namespace {

constexpr const char* ModeSwitch = "/mode";

const char* SpellingOf(SwitchName name) {
    for (const SwitchSpelling& spelling : SwitchSpellings) {
        if (spelling.name == name) return spelling.text;
    }
    return "";
}

std::string Quoted(const std::string& argument) {
    return argument.find(' ') == std::string::npos ? argument : "\"" + argument + "\"";
}

}  // namespace

RemovalSwitches ReadRemovalSwitches(const std::vector<std::string>& arguments) {
    RemovalSwitches result;
    CommandLineSwitches parsed = ParseCommandLineSwitches(arguments);
    result.given = !parsed.switches.empty() || !parsed.errors.empty();
    result.errors = std::move(parsed.errors);
    result.others = std::move(parsed.others);
    for (const CommandSwitch& given : parsed.switches) {
        switch (given.name) {
        case SwitchName::Mode:
            result.mode = EqualIgnoringCase(given.value, "silent") ? RemovalMode::Silent : RemovalMode::Unattended;
            break;
        case SwitchName::Log: result.logPath = given.value; break;
        case SwitchName::Help: result.help = true; break;
        case SwitchName::Dir:
        case SwitchName::Components:
        case SwitchName::Shortcuts:
        case SwitchName::Lang:
        case SwitchName::Overwrite:
            result.errors.push_back("/" + std::string(SpellingOf(given.name)) + ":" + given.value +
                                    ": a switch of Setup, not of the uninstaller");
            break;
        }
    }
    const std::string mode = ModeSwitch;
    for (const std::string& argument : arguments) {
        if (StartsWithIgnoringCase(argument, mode) && (argument.size() == mode.size() || argument[mode.size()] == ':')) {
            result.modeAsked = true;
        }
    }
    return result;
}

std::string HandedOnSwitches(RemovalMode mode, const std::string& logPath) {
    std::string switches;
    if (mode != RemovalMode::Attended) {
        switches = std::string(ModeSwitch) + (mode == RemovalMode::Silent ? ":silent" : ":unattended");
    }
    if (!logPath.empty()) switches += (switches.empty() ? "" : " ") + Quoted("/log:" + logPath);
    return switches;
}

std::string RemovalHelpText() {
    return "UnInstall.exe [/mode:silent | /mode:unattended] [/log:FILE] [/help]\n"
           "\n"
           "Removes the product whose log lies beside this program.\n"
           "\n"
           "/mode:silent\tnothing is shown and nothing asked\n"
           "/mode:unattended\tonly the removal window is shown, nothing asked\n"
           "/log:FILE\ta log of the removal (UTF-8)\n"
           "/help\tthis text\n"
           "\n"
           "Without a person, a folder that still holds files the product did not\n"
           "install is kept, and an interrupted installation is undone first.\n"
           "\n"
           "Exit codes, whenever a switch is given (without one: always 0):\n"
           "0\tremoved\n"
           "1\ta wrong command line, a log that cannot be written, or the\n"
           "\tproduct's log missing or refused: nothing was changed\n"
           "2\tcancelled by the person asked: nothing was changed\n"
           "3\tthe removal is incomplete: what stays is named (\"-- \") in the log\n"
           "6\tthe removal needs administrator rights: nothing was changed\n";
}

int CallersExitCode(unsigned long removalRunExitCode) {
    for (const int code : RemovalRunExitCodes) {
        if (removalRunExitCode == static_cast<unsigned long>(code)) return code;
    }
    return ExitRemovalIncomplete;
}

}  // namespace suite
