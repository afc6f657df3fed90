#pragma once
// The uninstaller's switches (command_switches.h): how much of the removal is
// shown, the log of the run and the help. A start without any switch is the
// uninstaller as it always was, and ends with exit code 0; with a switch,
// a wrong one included, its exit code tells how the removal ended.

#include <string>
#include <vector>

#include "common/exit_codes.h"

namespace suite {

enum class RemovalMode {
    Attended,     // no "/mode": the windows and questions of a start without switches
    Unattended,   // "/mode:unattended": the removal window alone, no question
    Silent,       // "/mode:silent": no window and no question
};

struct RemovalSwitches {
    bool given = false;        // any switch, a wrong one too
    RemovalMode mode = RemovalMode::Attended;
    std::string logPath;       // "/log:FILE"; "" without
    bool help = false;
    // A wrong switch, or one of Setup's, each naming the argument.
    std::vector<std::string> errors;
    // An argument that names "/mode", even wrongly: the caller wanted no
    // person asked, so a wrong command line shows no message box either.
    bool modeAsked = false;
    // The arguments that are no switch, in order: the removal run's
    // "/Uninstall", its 0 or 1 and the installation's log.
    std::vector<std::string> others;
};

// The arguments without the program's own name.
RemovalSwitches ReadRemovalSwitches(const std::vector<std::string>& arguments);

// Whether a person answers the questions and sees the messages.
inline bool PersonAnswers(RemovalMode mode) { return mode == RemovalMode::Attended; }

// The switches the confirmation run hands on to the removal run, after its
// other arguments: the mode, and the log the confirmation run began (each in
// double quotes when it holds a space); "" for an attended run without a log.
std::string HandedOnSwitches(RemovalMode mode, const std::string& logPath);

// The text of "/help": the switches and the exit codes, lines ended by "\n".
std::string RemovalHelpText();

// Every exit code a removal run ends with.
constexpr int RemovalRunExitCodes[] = {ExitDone, ExitBadStart, ExitRemovalIncomplete, ExitNeedsRights};

// The exit code the confirmation run ends with, from the removal run's:
// one of the removal's codes as it is; anything else (a removal run ended
// by force) is an incomplete removal.
int CallersExitCode(unsigned long removalRunExitCode);

}  // namespace suite
