#pragma once
// The exit codes of an unattended run. A start with a switch (a wrong one
// included) ends with one of these; a start without any switch ends with 0
// on every path, as it always has.

namespace suite {

constexpr int ExitDone = 0;              // installed, or removed
constexpr int ExitBadStart = 1;          // a wrong command line, unreadable Settings, a refused or missing log
constexpr int ExitCancelled = 2;         // cancelled, and nothing changed
constexpr int ExitFailedUndone = 3;      // failed, and everything was undone (UnInstall: removal incomplete)
constexpr int ExitRemovalIncomplete = ExitFailedUndone;   // UnInstall: what stays is named in the log
constexpr int ExitFailedLeftOver = 4;    // failed, and the rollback left something (named in the log)
constexpr int ExitAlreadyRunning = 5;    // another installation of the product is running
constexpr int ExitNeedsRights = 6;       // the run needs rights this process does not have

}  // namespace suite
