#pragma once
// The uninstaller's two runs: the confirmation run in the installation folder
// and the removal run from the temporary copy.

namespace suite {

// Runs the program as its command line says; the exit code is 0 for a
// start without switches, else how the removal ended (exit_codes.h).
int RunUninstaller();

}  // namespace suite
