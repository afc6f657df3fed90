#pragma once
// The removal run tells the confirmation run once it holds what it needs of
// its copies (its log read, its batch held, its program running), so that
// the confirmation run lets go of them and, without switches, ends at once.
// With switches it tells its exit code too, once the removal is over and its
// part of the run's log closed, so that the caller learns it without waiting
// for the self-delete batch to take over the temporary folder.
// Each signal is an event named after the temporary folder, made by the
// confirmation run before it starts the removal run; when elevated, only
// administrators and the system may open it. An event of such a name that
// someone else made first is not used: the confirmation run then waits as
// it did before there were any (for the take-over bounded, so nobody can
// keep it waiting for long; for the exit code until the removal run's end).

#include <windows.h>

#include <string>

#include "common/win32/unique_handle.h"
#include "uninstall/removal_switches.h"

namespace suite {

class RemovalHandover {
public:
    // The confirmation run, for the removal run it starts from tempFolder;
    // withResult when it waits for that run's exit code.
    RemovalHandover(const std::string& tempFolder, bool withResult);

    // Until the removal run has said it took over, or has ended, or
    // timeoutMs have passed.
    void WaitForTakeOver(HANDLE removalRun, DWORD timeoutMs) const;

    // The removal run's exit code: the one it told, or, when it ended first
    // (or cannot tell), the one it ended with; ExitRemovalIncomplete when
    // neither can be had.
    unsigned long WaitForResult(HANDLE removalRun) const;

private:
    UniqueHandle event_;
    // One per code of RemovalRunExitCodes, all or none.
    UniqueHandle results_[sizeof RemovalRunExitCodes / sizeof RemovalRunExitCodes[0]];
};

// The removal run, in its temporary folder.
void TellTakeOver(const std::string& tempFolder);
// The removal run, once nothing it does any more changes its exit code or
// the run's log.
void TellResult(const std::string& tempFolder, int exitCode);

}  // namespace suite
