/*
 * Turns an installation's end into an exit code; rollbackComplete counts only for the cancelled
 * and failed ends.
 */
#include "setup/install_outcome.h"

#include "common/exit_codes.h"

namespace suite {

int ExitCodeOf(const InstallOutcome& outcome) {
    switch (outcome.end) {
    case InstallEnd::Completed: return ExitDone;
    case InstallEnd::NotStarted: return ExitCancelled;
    case InstallEnd::CancelledAndRolledBack: return outcome.rollbackComplete ? ExitCancelled : ExitFailedLeftOver;
    case InstallEnd::Failed: return outcome.rollbackComplete ? ExitFailedUndone : ExitFailedLeftOver;
    }
    // Reached only when end holds no named InstallEnd value, which then gets the code of an
    // incomplete rollback.
    return ExitFailedLeftOver;
}

}  // namespace suite
