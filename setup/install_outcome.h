#pragma once
// How an installation ended, as one value: the driver fills it, and the
// program's entry point alone turns it into an exit code.

#include <string>
#include <vector>

namespace suite {

enum class InstallEnd {
    NotStarted,               // the wizard was left before the installation began
    Completed,
    CancelledAndRolledBack,   // the user stopped it; what it had done was undone
    Failed,                   // a fatal error ended it, after the rollback
};

struct InstallOutcome {
    InstallEnd end = InstallEnd::NotStarted;
    int errorCode = 0;              // the fatal-error report's code
    std::string errorPath;          // and the path it names
    bool rollbackComplete = true;   // false when the rollback left something to the next run
    std::vector<std::string> leftBehind;   // the files it left, held open elsewhere
};

// The exit code of a start with switches for this end (exit_codes.h). A
// cancellation whose rollback was complete changed nothing in the end.
int ExitCodeOf(const InstallOutcome& outcome);

}  // namespace suite
